// ParticleSystemRenderer: draws the ParticleSystem on its object as one quad per particle, its size
// square, tinted by the particle's colour and the material's "_Color", textured and blended as the
// material says. Billboard quads face the camera; Flat ones lie in the world XY plane (for effects
// among UI, which cameras look at along +z). Main thread only.
#pragma once
#include "engine/render/renderer.h"

namespace engine {

enum class ParticleRenderMode { Billboard, Flat };

class ParticleSystemRenderer : public Renderer {
 public:
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;

  void Collect(DrawList& out, const Camera& camera) override;
  Bounds bounds() const override;
};

}  // namespace engine
