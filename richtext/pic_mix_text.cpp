/*
 * Shows icons inside a text by moving child objects onto the places of its quad tags. Parsing
 * fills _picList, the mesh build adds positions and queues copies, and Update applies one copy per
 * call, so five pictures take five updates. OnEnable provides the template that DrawOne clones
 * when children run short.
 */
#include "richtext/pic_mix_text.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf16.h"
#include "richtext/rich_regex.h"
#include "richtext/rich_sprites.h"

namespace {

// The tag must be spaced exactly so, with letters before the underscore: "<quad name=item_1001
// size=30 width=1 />".
const RichRegex& SpriteRegex() {
  static const RichRegex re("<quad name=([a-zA-Z]+?)_(\\d*\\.?\\d+%?) size=(\\d*\\.?\\d+%?) width=(\\d*\\.?\\d+%?) />");
  return re;
}

// With the pivot in the corner, a child's local position places its bottom-left corner, which is
// what PicInfo::_position holds. Equal anchors make sizeDelta the size itself.
void AnchorBottomLeft(engine::RectTransform* rt) {
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  rt->set_pivot({0, 0});
}

}  // namespace

void PicMixText::SetVerticesDirty() {
  Text::SetVerticesDirty();
  _picList.clear();
  const std::u16string t = engine::utf16::FromUtf8(text());
  for (const RichRegex::Match& m : SpriteRegex().Matches(t)) {
    PicInfo info;
    info._name = engine::utf16::ToUtf8(m.Value(t, 1) + u"_" + m.Value(t, 2));
    engine::Log::Info("tempInfo name -------- >>  " + info._name);
    auto size = richtext::PlainNumber(m.Value(t, 3));
    auto width = richtext::PlainNumber(m.Value(t, 4));
    // The system reads these as plain numbers; one carrying "%" has no defined size, so it gets no picture.
    if (!size || !width) {
      engine::Log::Error("PicMixText: size or width is not a decimal number: " + engine::utf16::ToUtf8(m.Value(t, 0)));
      continue;
    }
    info._index = m.index();
    // size=30 width=1.5 gives 45 by 30.
    info._size = {*size * *width, *size};
    _picList.push_back(info);
  }
}

void PicMixText::OnPopulateMesh(engine::VertexHelper& vh) {
  PopulateWithText(vh, text());
  std::vector<engine::UIVertex> stream = vh.GetUIVertexStream();
  engine::RectTransform* rt = rectTransform();
  const engine::Vector2 extent = rt ? rt->rect().size() : engine::Vector2(0, 0);
  const engine::Vector2 p = anchorPivot();
  for (size_t i = 0; i < _picList.size(); ++i) {
    PicInfo& pic = _picList[i];
    const size_t k = static_cast<size_t>(pic._index);
    // A placeholder the layout did not produce (cut off by the rectangle) has nowhere to go.
    if (6 * k + 5 >= stream.size()) continue;
    // The triangle stream has six vertices per character, not four. Equal coordinates make the
    // quad sample a single texture point instead of a glyph.
    for (size_t v = 6 * k; v <= 6 * k + 5; ++v) stream[v].uv0 = {0, 0};
    if (k > 0) {
      // The third vertex of the preceding character's quad: for k = 5 that is 26, among 24 to 29.
      pic._position = stream[6 * k - 4].position;
    } else {
      // No character precedes, so the corner comes from the rectangle: 200 by 100 with p = (0, 1)
      // and height 30 gives (-100, 50 - 30 = 20).
      pic._position = {extent.x * (p.x - 0.5f), extent.y * (p.y - 0.5f) - pic._size.y, 0};
    }
    PicInfo queued = pic;
    // DrawOne needs a child number, not a character index: tags at characters 4 and 40 are queued
    // as 0 and 1.
    queued._index = static_cast<int>(i);
    _drawQueue.push_back(queued);
  }
  vh.SetFromTriangleStream(stream);
  endPop = true;
}

void PicMixText::Update() {
  if (!_drawQueue.empty()) DrawOne();
  if (endPop) {
    endPop = false;
    engine::Transform* t = transform();
    // With no pictures this starts at 0 and turns off the template child too.
    for (int i = static_cast<int>(_picList.size()); i < t->childCount(); ++i)
      t->GetChild(i)->gameObject()->SetActive(false);
  }
}

void PicMixText::DrawOne() {
  PicInfo pic = _drawQueue.front();
  _drawQueue.pop_front();
  engine::Log::Info("check COUNT =========>> " + std::to_string(_picList.size()));
  engine::Transform* t = transform();
  engine::GameObject* child = nullptr;
  if (pic._index < t->childCount()) {
    child = t->GetChild(pic._index)->gameObject();
  } else if (myPic) {
    child = engine::Instantiate(myPic->gameObject(), t);
  }
  if (!child) return;
  auto* rect = dynamic_cast<engine::RectTransform*>(child->transform());
  child->transform()->set_localPosition(pic._position);
  if (rect) rect->set_sizeDelta(pic._size);
  // Compared before the rename below. A child already bearing the name is only moved and resized,
  // without another sprite request.
  const bool load = child->name() != pic._name;
  // Named before the request: a sprite from an open bundle arrives within the call, and the arrival
  // check compares against this name.
  child->set_name(pic._name);
  child->SetActive(true);
  if (!load) return;
  engine::Ref<engine::GameObject> target(child);
  const std::string name = pic._name;
  richtext::RequestSprite(richtext::PicBundleFor(name), name, [target, name](const std::shared_ptr<engine::Sprite>& s) {
    engine::GameObject* go = target.get();
    // The child may show another picture by the time a late sprite arrives.
    if (!go || go->name() != name) return;
    if (auto* img = go->GetComponent<engine::Image>()) img->set_sprite(s);
  });
}

void PicMixText::OnEnable() {
  Text::OnEnable();
  engine::Transform* t = transform();
  if (t->childCount() > 0) {
    myPic = dynamic_cast<engine::RectTransform*>(t->GetChild(0));
    if (myPic) AnchorBottomLeft(myPic);
    return;
  }
  engine::GameObject* go = engine::GameObject::Create("pic");
  // Inactive from the start, so the template does not show before DrawOne gives it a picture.
  go->SetActive(false);
  myPic = go->AddComponent<engine::RectTransform>();
  myPic->SetParent(t, false);
  AnchorBottomLeft(myPic);
  myPic->set_localScale(engine::Vector3::one());
  go->AddComponent<engine::Image>();
}

void PicMixText::OnDisable() {
  Text::OnDisable();
  // Every child is turned off here, so a pending surplus pass has nothing left to do.
  endPop = false;
  engine::Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i) t->GetChild(i)->gameObject()->SetActive(false);
}
