// CustomBloom: the bloom image effect of a camera, run by the material's shader (the built-in
// "Hidden/Bloom" by default): a bright-pass to half size, five halvings down to 1/64, five enlargements
// back up to 1/2 each adding the way-down target of its size, and the composite over the full image.
// Every target is at least 1 × 1, so small frames bloom too; all eleven go back to the pool each frame.
//
// "_Intensity" on the material is e^(_Intensity / 10 × 0.693) − 1 (so 10 gives about 1 and 0 gives 0);
// "_Threshold" is passed as it is. At start it switches itself off without a material, on a machine
// without image effects, or when the material's shader is unknown or has fewer than four passes.
// Main thread only.
#pragma once
#include <memory>

#include "engine/assets/material.h"
#include "engine/render/image_effect.h"

class CustomBloom : public engine::ImageEffect {
 public:
  std::shared_ptr<engine::Material> material;
  float _Intensity = 1;
  float _Threshold = 1;

  // The material's "_Intensity" for a component setting of `intensity`.
  static float MaterialIntensity(float intensity);

  void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& src,
                     const std::shared_ptr<engine::RenderTexture>& dst) override;

 protected:
  void Start() override;

 private:
  bool Runnable() const;
};
