/*
 * Turns a sprite, or no sprite, into one tinted quad. Setters store a value and mark the graphic
 * dirty; the later rebuild reaches OnPopulateMesh, which fits the rectangle to the sprite's aspect
 * first and then cuts rectangle and texture region by the fill amount.
 */
#include "engine/ui/image.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Image* Image::CreateObject(std::string name, Transform* parent) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  go->AddComponent<RectTransform>();
  return go->AddComponent<Image>();
}

void Image::set_sprite(std::shared_ptr<Sprite> s) {
  if (s == sprite_) return;
  sprite_ = std::move(s);
  SetAllDirty();
}
void Image::set_type(ImageType t) {
  type_ = t;
  SetVerticesDirty();
}
void Image::set_fillMethod(FillMethod m) {
  fillMethod_ = m;
  SetVerticesDirty();
}
void Image::set_fillOrigin(int o) {
  fillOrigin_ = o;
  SetVerticesDirty();
}
void Image::set_fillAmount(float f) {
  // Clamping comes before the comparison, so 1.5 on a full image counts as no change and causes no
  // rebuild.
  f = Mathf::Clamp01(f);
  if (f == fillAmount_) return;
  fillAmount_ = f;
  SetVerticesDirty();
}

std::shared_ptr<Texture2D> Image::mainTexture() const {
  return sprite_ && IsAlive(sprite_.get()) ? sprite_->texture() : nullptr;
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite_) return;
  // With both anchors at one point, sizeDelta is the whole size and not an addition to a stretched
  // span.
  rt->set_anchorMax(rt->anchorMin());
  rt->set_sizeDelta(sprite_->rect().size());
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  Rect uv = sprite_ && mainTexture() ? sprite_->textureRect01() : Rect(0, 0, 1, 1);
  if (preserveAspect && sprite_ && sprite_->rect().height > 0 && r.height > 0) {
    float spriteAspect = sprite_->rect().width / sprite_->rect().height;
    // The longer side gives way and the pivot shares out the slack: a 200 x 100 sprite in a 100 x
    // 100 rectangle gets h = 50, and pivot y 0.5 raises it by 25.
    if (spriteAspect > r.width / r.height) {
      float h = r.width / spriteAspect;
      r = {r.x, r.y + (r.height - h) * rt->pivot().y, r.width, h};
    } else {
      float w = r.height * spriteAspect;
      r = {r.x + (r.width - w) * rt->pivot().x, r.y, w, r.height};
    }
  }
  if (type_ == ImageType::Filled && fillAmount_ < 1) {
    if (fillAmount_ <= 0) return;
    // The kept part shrinks towards the fill origin; the picture is cut, not squeezed.
    bool vertical = fillMethod_ == FillMethod::Vertical;
    float f = fillAmount_;
    if (!vertical) {
      float w = r.width * f, uw = uv.width * f;
      // Origin 1 keeps the far edge fixed: width 200 at fill 0.25 leaves w = 50 and moves x by
      // 150, while uv.x moves by three quarters of the region.
      if (fillOrigin_ == 1) r.x += r.width - w, uv.x += uv.width - uw;
      r.width = w;
      uv.width = uw;
    } else {
      float h = r.height * f, uh = uv.height * f;
      if (fillOrigin_ == 1) r.y += r.height - h, uv.y += uv.height - uh;
      r.height = h;
      uv.height = uh;
    }
  }
  Color32 c = color().ToColor32();
  UIVertex q[4] = {{{r.xMin(), r.yMax(), 0}, c, {uv.xMin(), uv.yMax()}},
                   {{r.xMax(), r.yMax(), 0}, c, {uv.xMax(), uv.yMax()}},
                   {{r.xMax(), r.yMin(), 0}, c, {uv.xMax(), uv.yMin()}},
                   {{r.xMin(), r.yMin(), 0}, c, {uv.xMin(), uv.yMin()}}};
  vh.AddQuad(q);
}

}  // namespace engine
