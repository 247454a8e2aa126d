/*
 * Holds what renderers share: the list of live renderers, the sorting-layer table, and the
 * batching of triangles into a DrawList. Constructors and destructors maintain the list, and
 * AllEnabled filters it on demand. Layer ids stored in a renderer are looked up in the table
 * whenever a name or rank is needed. MaterialDrawState and MaterialUV turn a material into the
 * state and texture coordinates that go with its triangles.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "engine/assets/material.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

// Non-owning pointers in creation order. Disabled renderers stay listed too; AllEnabled leaves
// them out.
std::vector<Renderer*>& Enabled() {
  static std::vector<Renderer*> list;
  return list;
}
// Counts constructions, not enablings: the first renderer gets 1, and disabling and re-enabling
// one does not change its number.
long long g_enable_serial = 0;

// names and ids run in parallel and must grow together. Lookups search ids rather than taking an
// id for a rank.
struct LayerTable {
  std::vector<std::string> names;  // index = drawing rank
  std::vector<int> ids;            // ids[rank]
  int nextId = 0;
  LayerTable() { Reset(); }
  void Reset() {
    names = {"Default", "UI"};
    ids = {0, 1};
    nextId = 2;
  }
};
LayerTable& Layers() {
  static LayerTable t;
  return t;
}

}  // namespace

// Compares with the last batch alone, which preserves drawing order: states A, B, A give three
// batches. The reference holds until batches_ next changes.
DrawBatch& DrawList::BatchFor(const DrawState& state) {
  if (batches_.empty() || !(batches_.back().state == state))
    batches_.push_back({state, static_cast<int>(indices_.size()), 0});
  return batches_.back();
}

void DrawList::AddQuad(const DrawState& state, const DrawVertex (&c)[4]) {
  DrawBatch& b = BatchFor(state);
  // Indices are relative to the whole list: with 4 vertices already stored, the new quad gets 4,
  // 5, 6 and 4, 6, 7.
  int base = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), c, c + 4);
  const int tri[6] = {0, 1, 2, 0, 2, 3};
  for (int i : tri) indices_.push_back(base + i);
  b.indexCount += 6;
}

void DrawList::AddTriangles(const DrawState& state, const DrawVertex* v, int vertexCount, const int* idx,
                            int indexCount) {
  if (vertexCount <= 0 || indexCount < 3) return;
  DrawBatch& b = BatchFor(state);
  int base = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), v, v + vertexCount);
  for (int i = 0; i + 2 < indexCount; i += 3) {
    bool ok = true;
    // Checked before the base is added; afterwards a bad index could point at another caller's
    // vertices. One bad corner drops the whole triangle.
    for (int k = 0; k < 3; ++k) ok = ok && idx[i + k] >= 0 && idx[i + k] < vertexCount;
    if (!ok) continue;
    for (int k = 0; k < 3; ++k) indices_.push_back(base + idx[i + k]);
    b.indexCount += 3;
  }
  // A count of zero means this call opened the batch and every triangle was dropped. Removing it
  // keeps empty() true for a list with nothing to draw.
  if (b.indexCount == 0) batches_.pop_back();
}

void DrawList::Clear() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
}

DrawState MaterialDrawState(const Material* m) {
  DrawState s;
  if (!m) return s;
  std::shared_ptr<Texture2D> t = m->mainTexture();
  // A raw pointer: the texture must outlive every DrawList that carries this state.
  s.texture = t.get();
  if (t) s.filter = t->filterMode == FilterMode::Point ? TextureFilter::Point : TextureFilter::Bilinear;
  if (m->shader().find("Additive") != std::string::npos) s.blend = BlendMode::Additive;
  Vector2 sc = m->mainTextureScale(), of = m->mainTextureOffset();
  if (sc.x != 1 || sc.y != 1 || of.x != 0 || of.y != 0) s.wrap = TextureWrap::Repeat;
  return s;
}

Vector2 MaterialUV(const Material* m, Vector2 uv) {
  if (!m) return uv;
  Vector2 sc = m->mainTextureScale(), of = m->mainTextureOffset();
  // With scale 2 and offset 0.5, a coordinate of 1 becomes 2.5, which is why such materials get
  // the Repeat wrap.
  return {uv.x * sc.x + of.x, uv.y * sc.y + of.y};
}

Renderer::Renderer() : creation_serial_(++g_enable_serial) { Enabled().push_back(this); }

Renderer::~Renderer() {
  auto& l = Enabled();
  // std::remove keeps the order of the rest, so the list stays in creation order.
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

int Renderer::renderQueue() const {
  return shared_material_ ? shared_material_->renderQueue() : Material::kDefaultRenderQueue;
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
  shared_material_ = std::move(m);
  // The new asset counts as shared again, so the next material() call copies it.
  instance_material_ = false;
}

std::shared_ptr<Material> Renderer::material() {
  if (shared_material_ && !instance_material_) {
    // The copy replaces the shared pointer, so sharedMaterial() also returns it from here on.
    shared_material_ = std::make_shared<Material>(*shared_material_);
    instance_material_ = true;
  }
  return shared_material_;
}

void Renderer::set_material(std::shared_ptr<Material> m) {
  // An assigned material is this renderer's own: later material() calls must not copy it again.
  shared_material_ = std::move(m);
  instance_material_ = shared_material_ != nullptr;
}

const std::string& Renderer::sortingLayerName() const { return SortingLayer::IDToName(sorting_layer_id_); }
void Renderer::set_sortingLayerName(const std::string& name) { sorting_layer_id_ = SortingLayer::NameToID(name); }
void Renderer::set_sortingLayerID(int id) {
  const auto& ids = Layers().ids;
  sorting_layer_id_ = std::find(ids.begin(), ids.end(), id) != ids.end() ? id : 0;
}

Bounds Renderer::bounds() const { return {transform()->position(), {0, 0, 0}}; }

std::vector<Renderer*> Renderer::AllEnabled() {
  std::vector<Renderer*> out;
  for (Renderer* r : Enabled())
    if (r->isActiveAndEnabled()) out.push_back(r);
  return out;
}

int SortingLayer::NameToID(const std::string& name) {
  const LayerTable& t = Layers();
  for (size_t i = 0; i < t.names.size(); ++i)
    if (t.names[i] == name) return t.ids[i];
  return 0;
}

// The reference points into the table; adding a layer or resetting may invalidate it.
const std::string& SortingLayer::IDToName(int id) {
  const LayerTable& t = Layers();
  for (size_t i = 0; i < t.ids.size(); ++i)
    if (t.ids[i] == id) return t.names[i];
  return t.names[0];
}

int SortingLayer::GetLayerValueFromID(int id) {
  const LayerTable& t = Layers();
  for (size_t i = 0; i < t.ids.size(); ++i)
    if (t.ids[i] == id) return static_cast<int>(i);
  // Ends after one step, because id 0 is in the table from Reset on and no method removes it.
  return GetLayerValueFromID(0);
}

int SortingLayer::GetLayerValueFromName(const std::string& name) { return GetLayerValueFromID(NameToID(name)); }

int SortingLayer::AddLayer(const std::string& name) {
  LayerTable& t = Layers();
  // An existing name keeps its id and rank; it is not moved to the top.
  for (size_t i = 0; i < t.names.size(); ++i)
    if (t.names[i] == name) return t.ids[i];
  t.names.push_back(name);
  t.ids.push_back(t.nextId);
  return t.nextId++;
}

std::vector<std::string> SortingLayer::layers() { return Layers().names; }
void SortingLayer::Reset() { Layers().Reset(); }


}  // namespace engine
