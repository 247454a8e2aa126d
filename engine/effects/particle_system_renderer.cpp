/*
 * Draws the particles of the ParticleSystem on the same object and gives a box around them.
 * Collect and bounds both look the system up on each call and read its particles directly, so they
 * see the state its last step left. Local particles go through the object's matrix first, while
 * World ones are used as stored.
 */
#include "engine/effects/particle_system_renderer.h"

#include <algorithm>

#include "engine/assets/material.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/effects/particle_system.h"
#include "engine/render/camera.h"

namespace engine {

void ParticleSystemRenderer::Collect(DrawList& out, const Camera& camera) {
  ParticleSystem* ps = GetComponent<ParticleSystem>();
  if (!ps || ps->particleCount() == 0) return;
  const std::shared_ptr<Material>& mat = sharedMaterial();
  const DrawState state = MaterialDrawState(mat.get());
  const Color tint = mat ? mat->tint() : Color::white();
  Vector3 right = Vector3::right(), up = Vector3::up();
  if (renderMode == ParticleRenderMode::Billboard) {
    right = camera.transform()->right();
    up = camera.transform()->up();
  }
  const bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
  const Matrix4x4 toWorld = transform()->localToWorldMatrix();
  // Computed once since the quads share the same four corners, listed top left, top right, bottom
  // right, bottom left to match q.
  const Vector2 uv[4] = {MaterialUV(mat.get(), {0, 1}), MaterialUV(mat.get(), {1, 1}), MaterialUV(mat.get(), {1, 0}),
                         MaterialUV(mat.get(), {0, 0})};
  for (const Particle& p : ps->particles()) {
    // The matrix applies to the centre alone, so the object's transform does not resize the quads.
    Vector3 c = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
    Vector3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
    Color col = p.color * tint;
    DrawVertex q[4] = {
        {c - r + u, uv[0], col}, {c + r + u, uv[1], col}, {c + r - u, uv[2], col}, {c - r - u, uv[3], col}};
    out.AddQuad(state, q);
  }
}

Bounds ParticleSystemRenderer::bounds() const {
  ParticleSystem* ps = GetComponent<ParticleSystem>();
  // Without this return the inverted start values of lo and hi would reach the caller.
  if (!ps || ps->particleCount() == 0) return Renderer::bounds();
  const bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
  const Matrix4x4 toWorld = transform()->localToWorldMatrix();
  Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Particle& p : ps->particles()) {
    Vector3 c = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
    float h = p.size * 0.5f;
    lo = {std::min(lo.x, c.x - h), std::min(lo.y, c.y - h), std::min(lo.z, c.z - h)};
    hi = {std::max(hi.x, c.x + h), std::max(hi.y, c.y + h), std::max(hi.z, c.z + h)};
  }
  return {(lo + hi) * 0.5f, hi - lo};
}

}  // namespace engine
