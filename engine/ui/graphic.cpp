/*
 * Keeps the mesh of drawn elements current. Setters raise a dirty flag and queue the graphic in
 * one static queue shared by all graphics; PerformUpdate later calls Rebuild, which empties the
 * mesh and has OnPopulateMesh refill it. Hit tests use the rectangle and the groups above, so they
 * do not depend on the mesh.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

void VertexHelper::AddQuad(const UIVertex (&q)[4], GlyphRef glyph) {
  verts_.insert(verts_.end(), q, q + 4);
  glyphs_.push_back(std::move(glyph));
}

// Of each six vertices, 3 and 5 repeat corners 2 and 0, so only 0, 1, 2 and 4 are kept. Vertices
// short of a full six are dropped: 13 give two quads.
void VertexHelper::SetFromTriangleStream(const std::vector<UIVertex>& s) {
  size_t quads = s.size() / 6;
  verts_.resize(quads * 4);
  for (size_t q = 0; q < quads; ++q) {
    verts_[q * 4 + 0] = s[q * 6 + 0];
    verts_[q * 4 + 1] = s[q * 6 + 1];
    verts_[q * 4 + 2] = s[q * 6 + 2];
    verts_[q * 4 + 3] = s[q * 6 + 4];
  }
  // Quads beyond the old count get a null glyph, and surplus glyphs are dropped.
  glyphs_.resize(quads, nullptr);
}

namespace {
// Pending rebuilds in request order; the set answers "already queued?" quickly.
struct Pending {
  std::vector<Ref<Graphic>> order;
  std::unordered_set<Graphic*> queued;
};
Pending& Queue() {
  static Pending p;
  return p;
}
}  // namespace

void CanvasUpdateRegistry::RegisterForRebuild(Graphic* g) {
  if (Queue().queued.insert(g).second) Queue().order.push_back(g);
}

void CanvasUpdateRegistry::Unregister(Graphic* g) { Queue().queued.erase(g); }

void CanvasUpdateRegistry::PerformUpdate() {
  // Rebuilding may dirty other graphics (a subclass moving children); those wait for the next pass.
  std::vector<Ref<Graphic>> batch;
  // Emptying both containers before the loop lets a graphic dirtied during a rebuild be queued
  // again.
  batch.swap(Queue().order);
  Queue().queued.clear();
  for (const Ref<Graphic>& r : batch) {
    if (Graphic* g = r.get()) g->Rebuild();
  }
}

void Graphic::set_color(Color c) {
  if (c == color_) return;
  color_ = c;
  SetVerticesDirty();
}

Canvas* Graphic::canvas() const {
  for (Transform* t = transform(); t; t = t->parent()) {
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return c;
  }
  return nullptr;
}

void Graphic::SetVerticesDirty() {
  dirty_ = true;
  // Without a game object only the flag is set; OnEnable queues the graphic later.
  if (gameObject()) CanvasUpdateRegistry::RegisterForRebuild(this);
}
void Graphic::SetLayoutDirty() { SetVerticesDirty(); }
void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
}

void Graphic::Rebuild() {
  if (!dirty_) return;
  // Cleared before OnPopulateMesh, so an override that dirties this graphic again is not
  // overwritten.
  dirty_ = false;
  mesh_.Clear();
  OnPopulateMesh(mesh_);
}

void Graphic::OnEnable() { SetAllDirty(); }
void Graphic::OnDisable() {}
void Graphic::OnDestroy() { CanvasUpdateRegistry::Unregister(this); }

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  Color32 c = color_.ToColor32();
  UIVertex q[4] = {{{r.xMin(), r.yMax(), 0}, c, {0, 1}},
                   {{r.xMax(), r.yMax(), 0}, c, {1, 1}},
                   {{r.xMax(), r.yMin(), 0}, c, {1, 0}},
                   {{r.xMin(), r.yMin(), 0}, c, {0, 0}}};
  vh.AddQuad(q);
}

bool Graphic::Raycast(Vector2 sp, const Camera* cam) const {
  if (!raycastTarget || !isActiveAndEnabled()) return false;
  RectTransform* rt = rectTransform();
  if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(rt, sp, cam)) return false;
  return GroupsBlockRaycasts(gameObject());
}

}  // namespace engine
