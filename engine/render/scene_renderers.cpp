/*
 * Turns sprites and meshes into world-space triangles and projects them through cameras onto the
 * frame. DrawRenderer sorts the cameras, asks CameraSees for each, lets the renderer fill a
 * DrawList through Collect, and hands it to DrawThroughCamera, which sends the surviving triangles
 * to DrawTriangle. The list is the sole link between the two halves: Collect knows nothing of
 * pixels, and the projection knows nothing of sprites or meshes.
 */
#include "engine/render/scene_renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/rasterizer.h"

namespace engine {

namespace {

// Transforms each point before taking the extremes, so the box fits the rotated shape: a 1 × 1
// quad turned 45° about z gives about 1.41 × 1.41 × 0. Without points it is a zero-size box at the
// object's origin.
Bounds BoundsOf(const Matrix4x4& m, const Vector3* p, size_t n) {
  if (n == 0) return {m.MultiplyPoint3x4({0, 0, 0}), {0, 0, 0}};
  Vector3 lo = m.MultiplyPoint3x4(p[0]), hi = lo;
  for (size_t i = 1; i < n; ++i) {
    Vector3 w = m.MultiplyPoint3x4(p[i]);
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  }
  return {(lo + hi) * 0.5f, hi - lo};
}

// Local corners TL, TR, BR, BL of a sprite in world units.
bool SpriteCorners(const Sprite* s, Vector3 (&c)[4]) {
  if (!s || s->pixelsPerUnit() <= 0) return false;
  float ppu = s->pixelsPerUnit();
  Vector2 piv = s->pivot();
  // The pivot is in pixels from the bottom-left and becomes the local origin. A 100 × 50 sprite
  // with pivot (50, 25) at 100 pixels per unit spans -0.5..0.5 by -0.25..0.25.
  float l = -piv.x / ppu, b = -piv.y / ppu, r = l + s->rect().width / ppu, t = b + s->rect().height / ppu;
  c[0] = {l, t, 0}, c[1] = {r, t, 0}, c[2] = {r, b, 0}, c[3] = {l, b, 0};
  return true;
}

}  // namespace

Bounds SpriteRenderer::bounds() const {
  Vector3 c[4];
  if (!SpriteCorners(sprite.get(), c)) return Renderer::bounds();
  return BoundsOf(transform()->localToWorldMatrix(), c, 4);
}

void SpriteRenderer::Collect(DrawList& out, const Camera&) {
  Vector3 c[4];
  if (!SpriteCorners(sprite.get(), c) || !sprite->texture()) return;
  const Material* m = sharedMaterial().get();
  DrawState st = MaterialDrawState(m);
  // The sprite's texture replaces the material's, so the filter has to be taken again from the new
  // one. Blend and wrap still come from the material.
  st.texture = sprite->texture().get();
  st.filter = st.texture->filterMode == FilterMode::Point ? TextureFilter::Point : TextureFilter::Bilinear;
  Color tint = color * (m ? m->tint() : Color::white());
  Rect uvr = sprite->textureRect01();
  float u0 = uvr.xMin(), u1 = uvr.xMax(), v0 = uvr.yMin(), v1 = uvr.yMax();
  // Flipping swaps texture coordinates and leaves the corners alone, so the sprite mirrors within
  // the same rectangle and bounds() is unaffected.
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  const Vector2 uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
  Matrix4x4 w = transform()->localToWorldMatrix();
  DrawVertex q[4];
  for (int k = 0; k < 4; ++k) q[k] = {w.MultiplyPoint3x4(c[k]), MaterialUV(m, uv[k]), tint};
  out.AddQuad(st, q);
}

std::shared_ptr<Mesh> Mesh::Quad() {
  auto m = std::make_shared<Mesh>();
  // Corners run top-left, top-right, bottom-right, bottom-left; the uvs below follow the same
  // order, and the triangles split the quad as AddQuad does.
  m->vertices = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};
  m->uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  m->triangles = {0, 1, 2, 0, 2, 3};
  return m;
}

Bounds MeshRenderer::bounds() const {
  auto* f = GetComponent<MeshFilter>();
  if (!f || !f->mesh) return Renderer::bounds();
  return BoundsOf(transform()->localToWorldMatrix(), f->mesh->vertices.data(), f->mesh->vertices.size());
}

void MeshRenderer::Collect(DrawList& out, const Camera&) {
  auto* f = GetComponent<MeshFilter>();
  if (!f || !f->mesh || f->mesh->vertices.empty()) return;
  const Mesh& mesh = *f->mesh;
  const Material* m = sharedMaterial().get();
  DrawState st = MaterialDrawState(m);
  Color tint = m ? m->tint() : Color::white();
  Matrix4x4 w = transform()->localToWorldMatrix();
  std::vector<DrawVertex> v(mesh.vertices.size());
  // An array whose length differs from the vertex count is ignored as a whole: uvs then read as
  // (0, 0) and colours as the plain tint.
  bool hasUV = mesh.uv.size() == v.size(), hasColor = mesh.colors.size() == v.size();
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].position = w.MultiplyPoint3x4(mesh.vertices[i]);
    v[i].uv = MaterialUV(m, hasUV ? mesh.uv[i] : Vector2{0, 0});
    v[i].color = hasColor ? mesh.colors[i] * tint : tint;
  }
  out.AddTriangles(st, v.data(), static_cast<int>(v.size()), mesh.triangles.data(),
                   static_cast<int>(mesh.triangles.size()));
}

bool CameraSees(const Camera& camera, const Renderer& r) {
  int layer = r.gameObject() ? r.gameObject()->layer() : 0;
  // The range test comes first because shifting by a negative count or by 32 and more is
  // undefined.
  return layer >= 0 && layer < 32 && (camera.cullingMask & (1 << layer)) != 0;
}

void DrawThroughCamera(FrameBuffer& fb, const Camera& camera, const DrawList& list) {
  if (list.empty()) return;
  Matrix4x4 view = camera.worldToCameraMatrix();
  Rect px = camera.pixelRect();
  bool ortho = camera.orthographic;
  // Half the view height: in world units for orthographic, at depth 1 for perspective. A 60° field
  // of view gives tan 30° ≈ 0.577, which the loop scales by depth to 5.77 at depth 10.
  float halfH = ortho ? camera.orthographicSize : std::tan(camera.fieldOfView * Mathf::Deg2Rad / 2);
  float halfW = halfH * camera.aspect();
  // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
  if (!(halfH > 0) || !(halfW > 0)) return;
  float nearZ = camera.nearClipPlane, farZ = camera.farClipPlane;
  const auto& verts = list.vertices();
  std::vector<RasterVertex> rv(verts.size());
  std::vector<uint8_t> clipped(verts.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    Vector3 v = view.MultiplyPoint3x4(verts[i].position);
    // The camera looks along its negative z axis, so depth in front of it is positive.
    float z = -v.z;
    // Both planes count, in orthographic views too. A NaN depth fails the comparison and is marked
    // clipped.
    clipped[i] = !(z >= nearZ && z <= farZ);
    float sx = ortho ? halfW : halfW * z, sy = ortho ? halfH : halfH * z;
    RasterVertex& r = rv[i];
    // Maps -1..1 across the view to the pixel rectangle: at 0.5 in a rectangle 800 wide starting
    // at 0, x is 600.
    r.x = px.x + (v.x / sx + 1) * 0.5f * px.width;
    r.y = px.y + (v.y / sy + 1) * 0.5f * px.height;
    r.invW = ortho ? 1 : 1 / z;
    r.uv = verts[i].uv;
    r.color = verts[i].color;
  }
  const auto& idx = list.indices();
  for (const DrawBatch& b : list.batches()) {
    for (int i = b.firstIndex; i + 2 < b.firstIndex + b.indexCount; i += 3) {
      int a = idx[i], c = idx[i + 1], d = idx[i + 2];
      // Clipped vertices were projected as well, perhaps to meaningless positions; skipping every
      // triangle that uses one keeps those values from the rasteriser.
      if (clipped[a] || clipped[c] || clipped[d]) continue;
      const RasterVertex tri[3] = {rv[a], rv[c], rv[d]};
      DrawTriangle(fb, tri, b.state);
    }
  }
}

void DrawRenderer(FrameBuffer& fb, Renderer& r) {
  std::vector<Camera*> cams = Camera::allCameras();
  // A stable sort, so cameras of equal depth keep the order allCameras gave them; later ones draw
  // over earlier ones.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  DrawList list;
  for (Camera* c : cams) {
    if (!c->isActiveAndEnabled() || !CameraSees(*c, r)) continue;
    // Collect appends, so without this the triangles meant for the previous camera would be drawn
    // again.
    list.Clear();
    r.Collect(list, *c);
    DrawThroughCamera(fb, *c, list);
  }
}

}  // namespace engine
