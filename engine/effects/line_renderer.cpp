/*
 * Turns a list of points into camera-facing quads and gives a box around them. Collect brings the
 * points to world space, measures the length run up to each, then derives width, colour and
 * texture coordinate from that length. Nothing is cached, so edits to the points show in the next
 * call.
 */
#include "engine/effects/line_renderer.h"

#include <algorithm>
#include <string>

#include "engine/assets/material.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace engine {

// A negative count becomes 0, because the cast to size_t would turn it into a huge one.
void LineRenderer::set_positionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n))); }

void LineRenderer::SetPosition(int index, Vector3 p) {
  if (index < 0 || index >= positionCount()) {
    Log::Error("LineRenderer.SetPosition: index " + std::to_string(index) + " is outside the " +
               std::to_string(positionCount()) + " points of " + name());
    return;
  }
  positions[index] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions[index] : Vector3{};
}

void LineRenderer::Collect(DrawList& out, const Camera& camera) {
  const int n = positionCount();
  if (n < 2) return;
  std::vector<Vector3> world(positions);
  if (!useWorldSpace) {
    const Matrix4x4 m = transform()->localToWorldMatrix();
    for (Vector3& p : world) p = m.MultiplyPoint3x4(p);
  }
  float total = 0;
  std::vector<float> along(n, 0.0f);
  // Points at x = 0, 3 and 4 give lengths 0, 3 and 4, so the middle one sits at fraction 0.75.
  for (int i = 1; i < n; ++i) along[i] = total += Vector3::Distance(world[i - 1], world[i]);
  const std::shared_ptr<Material>& mat = sharedMaterial();
  const DrawState state = MaterialDrawState(mat.get());
  const Color tint = mat ? mat->tint() : Color::white();
  const Vector3 view = camera.transform()->forward();
  const Vector3 camPos = camera.transform()->position();
  for (int i = 0; i + 1 < n; ++i) {
    Vector3 a = world[i], b = world[i + 1];
    Vector3 d = b - a;
    // A repeated point has no direction to widen across; it adds no length either, so the gradient
    // is unaffected.
    if (d.sqrMagnitude() == 0) continue;
    // Across the segment and the line of sight; a perspective camera sees each segment from its middle.
    Vector3 sight = camera.orthographic ? view : ((a + b) * 0.5f - camPos);
    Vector3 side = Vector3::Cross(sight, d).normalized();
    // Looking straight along the segment makes the cross product zero, so the world's forward axis
    // replaces the line of sight.
    if (side.sqrMagnitude() == 0) side = Vector3::Cross(Vector3::forward(), d).normalized();
    float fa = total > 0 ? along[i] / total : 0, fb = total > 0 ? along[i + 1] / total : 1;
    // Half the width, as it is applied to both sides: widths 1 to 3 at fraction 0.75 give 2.5,
    // hence 1.25.
    float wa = (startWidth + (endWidth - startWidth) * fa) * 0.5f;
    float wb = (startWidth + (endWidth - startWidth) * fb) * 0.5f;
    Color ca = Color::Lerp(startColor, endColor, fa) * tint, cb = Color::Lerp(startColor, endColor, fb) * tint;
    Vector2 u0 = MaterialUV(mat.get(), {fa, 1}), u1 = MaterialUV(mat.get(), {fb, 1});
    Vector2 u2 = MaterialUV(mat.get(), {fb, 0}), u3 = MaterialUV(mat.get(), {fa, 0});
    DrawVertex q[4] = {
        {a + side * wa, u0, ca}, {b + side * wb, u1, cb}, {b - side * wb, u2, cb}, {a - side * wa, u3, ca}};
    out.AddQuad(state, q);
  }
}

Bounds LineRenderer::bounds() const {
  if (positions.empty()) return Renderer::bounds();
  auto place = [this](Vector3 p) { return useWorldSpace ? p : transform()->TransformPoint(p); };
  Vector3 lo = place(positions[0]), hi = lo;
  for (Vector3 p : positions) {
    p = place(p);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  // Half the wider end on every axis leaves room for the quads whichever way the camera turns
  // them.
  float w = std::max(startWidth, endWidth) * 0.5f;
  return {(lo + hi) * 0.5f, hi - lo + Vector3{w, w, w} * 2};
}

}  // namespace engine
