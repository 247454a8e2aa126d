/*
 * Sizes, places and orders root canvases, lists their graphics, and combines the canvas groups
 * above an object. ForceUpdateCanvases drives the update: the scaler writes scaleFactor,
 * UpdatePlacement turns it into a rectangle and transform, and pending layouts and the update
 * registry follow. OnEnable and OnDisable maintain the shared list from which RootCanvasesInOrder
 * picks. The three group queries share one upward walk, ForEachGroup.
 */
#include "engine/ui/canvas.h"

#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_runtime.h"

namespace engine {

namespace {

std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> list;
  return list;
}
long long g_enableSerial = 0;

// Compares the summed differences of the axes with a small tolerance, so rounding noise does not
// make UpdatePlacement write the transform again.
bool SameVec(Vector3 a, Vector3 b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-5f;
}

}  // namespace

void Canvas::Awake() {
  // UpdatePlacement gives up without a RectTransform, so an object with another transform gets one
  // here.
  if (!AsRect(transform())) gameObject()->AddComponent<RectTransform>();
  UIRuntime::EnsureInstalled();
}

void Canvas::OnEnable() {
  // Renewed on each enabling, so among canvases with equal layer and order the one enabled last
  // sorts last.
  enableSerial_ = ++g_enableSerial;
  if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}
void Canvas::OnDisable() { std::erase(Enabled(), this); }
// Repeats OnDisable's removal so that no dangling pointer can stay listed; erasing an absent entry
// does nothing.
void Canvas::OnDestroy() { std::erase(Enabled(), this); }

bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    // An ancestor whose canvas is disabled does not count, so a nested canvas becomes a root when
    // those above it are switched off.
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return false;
  }
  return true;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Transform* t = transform()->parent(); t; t = t->parent()) {
    // Keeps walking after a match, so the outermost enabled canvas wins, not the nearest.
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) root = c;
  }
  return root;
}

Camera* Canvas::eventCamera() const {
  if (renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  Camera* cam = worldCamera.get();
  // A missing, disabled or inactive camera gives null, and UpdatePlacement then places the canvas
  // as an overlay.
  return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

Vector2 Canvas::ScreenSizeInUnits() const {
  // A scale of zero or less reads as 1, which avoids dividing by it; UpdatePlacement applies the
  // same rule. A 1920-pixel width at scale 2 is 960 units.
  float s = scaleFactor > 0 ? scaleFactor : 1;
  return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

void Canvas::UpdatePlacement() {
  RectTransform* rt = rectTransform();
  // Nested and world-space canvases keep the transform they were given.
  if (!rt || !isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
  RectLayout l;
  l.anchorMin = l.anchorMax = {0, 0};
  l.pivot = {0.5f, 0.5f};
  l.sizeDelta = ScreenSizeInUnits();
  // Carried over from the current layout so that it does not make the comparison below differ; the
  // position is set in world space further down.
  l.anchoredPosition = rt->anchoredPosition();
  if (!(rt->layout() == l)) rt->set_layout(l);
  float s = scaleFactor > 0 ? scaleFactor : 1;
  Vector3 pos{Screen::width() / 2.0f, Screen::height() / 2.0f, 0};
  Quaternion rot = Quaternion::identity();
  Vector3 scale{s, s, s};
  if (Camera* cam = eventCamera()) {
    // Cover the camera's view at planeDistance: one canvas unit = scaleFactor screen pixels.
    Vector3 centre = cam->ScreenToWorldPoint({Screen::width() / 2.0f, Screen::height() / 2.0f, planeDistance});
    // A point one pixel above the centre at the same depth; its distance from the centre is the
    // world size of a pixel there. If that is 0.01 and s is 2, the canvas scale is 0.02.
    Vector3 up = cam->ScreenToWorldPoint({Screen::width() / 2.0f, Screen::height() / 2.0f + 1, planeDistance});
    float unitsPerPixel = (up - centre).magnitude();
    pos = centre;
    rot = cam->transform()->rotation();
    scale = Vector3::one() * (unitsPerPixel * s);
  }
  if (!SameVec(rt->position(), pos)) rt->set_position(pos);
  if (!(rt->rotation() == rot)) rt->set_rotation(rot);
  if (!SameVec(rt->localScale(), scale)) rt->set_localScale(scale);
}

// Depth first, a parent before its children and siblings in order. An inactive object ends the
// descent, which drops its whole subtree.
static void Collect(const Transform* t, std::vector<Graphic*>& out) {
  GameObject* go = t->gameObject();
  if (!go->activeSelf()) return;
  for (auto& c : go->components()) {
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) out.push_back(g);
  }
  for (Transform* ch : t->children()) Collect(ch, out);
}

std::vector<Graphic*> Canvas::GraphicsInOrder() const {
  std::vector<Graphic*> out;
  // The walk tests activeSelf from this object down, so inactive ancestors have to be ruled out
  // here.
  if (gameObject()->activeInHierarchy()) Collect(transform(), out);
  return out;
}

const std::string& Canvas::sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID); }
void Canvas::set_sortingLayerName(const std::string& name) { sortingLayerID = SortingLayer::NameToID(name); }

std::vector<Canvas*> Canvas::RootCanvasesInOrder() {
  std::vector<Canvas*> out;
  for (Canvas* c : Enabled()) {
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  }
  // Sorts by layer rank, then sortingOrder, then time of enabling. Ranks are compared rather than
  // ids, and an id missing from the table ranks as the default layer.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    int la = SortingLayer::GetLayerValueFromID(a->sortingLayerID), lb = SortingLayer::GetLayerValueFromID(b->sortingLayerID);
    if (la != lb) return la < lb;
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->enableSerial_ < b->enableSerial_;
  });
  return out;
}

// The order matters: UpdatePlacement reads the scaleFactor that Handle writes, and layouts run
// once the canvas rectangles have their size.
void Canvas::ForceUpdateCanvases() {
  for (Canvas* c : RootCanvasesInOrder()) {
    if (auto* scaler = c->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) scaler->Handle();
    c->UpdatePlacement();
  }
  LayoutRebuilder::PerformPendingLayouts();
  CanvasUpdateRegistry::PerformUpdate();
}

float CanvasScaler::ComputeScaleFactor(float w, float h) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  // Keeps the divisions and logarithms below to positive values; a degenerate size gives a neutral
  // scale of 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
  float logW = std::log2(w / referenceResolution.x), logH = std::log2(h / referenceResolution.y);
  float m = Mathf::Clamp01(matchWidthOrHeight);
  // Blending logarithms makes doubling and halving cancel out. With reference 800 × 600, screen
  // 1600 × 600 and match 0.5, logW is 1 and logH is 0, giving 2^0.5 ≈ 1.41; match 0 gives 2 and
  // match 1 gives 1.
  return std::pow(2.0f, logW + (logH - logW) * m);
}

void CanvasScaler::Handle() {
  auto* c = GetComponent<Canvas>();
  // A nested canvas keeps its own scaleFactor.
  if (!c || !c->isRootCanvas()) return;
  c->scaleFactor = ComputeScaleFactor(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

// Walks the groups from `go` upwards, stopping after one that ignores its parents.
template <class F>
static void ForEachGroup(const GameObject* go, F&& f) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    bool stop = false;
    for (auto* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      f(*g);
      // The flag takes effect after the whole object is visited, so other enabled groups on the
      // same object still count. Disabled groups neither contribute nor stop the walk.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}

// Alphas multiply up the hierarchy: 0.5 inside 0.5 gives 0.25. Without groups, or for a null
// object, the result is 1.
float GroupAlpha(const GameObject* go) {
  float a = 1;
  ForEachGroup(go, [&](const CanvasGroup& g) { a *= g.alpha; });
  return a;
}

// One group that does not block is enough for false; without groups the answer is true.
bool GroupsBlockRaycasts(const GameObject* go) {
  bool block = true;
  ForEachGroup(go, [&](const CanvasGroup& g) { block = block && g.blocksRaycasts; });
  return block;
}

// Every group reached must be interactable; a group beyond one that ignores its parents has no
// say.
bool GroupsInteractable(const GameObject* go) {
  bool on = true;
  ForEachGroup(go, [&](const CanvasGroup& g) { on = on && g.interactable; });
  return on;
}

}  // namespace engine
