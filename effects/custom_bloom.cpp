/*
 * Shrinks the camera image through a chain of temporary targets, enlarges it again while mixing in
 * the stored smaller images, and composites the result over the source. Start switches off a
 * component that cannot run, and OnRenderImage repeats the test each frame because the public
 * material can change later. The material carries the settings and the current _BloomTex from one
 * blit to the next, so the order of the SetTexture and Blit calls matters.
 */
#include "effects/custom_bloom.h"

#include <utility>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace {

// The shader passes are used by index: 0 bright-pass, 1 halving, 2 enlarging, 3 composite.
constexpr int kPasses = 4;
constexpr int kLevels = 6;  // 1/2 .. 1/64

// The temporaries of one frame, given back however the frame ends.
struct Targets {
  std::array<std::shared_ptr<engine::RenderTexture>, kLevels> down;    // 1/2, 1/4, ..., 1/64
  std::array<std::shared_ptr<engine::RenderTexture>, kLevels - 1> up;  // 1/32, 1/16, ..., 1/2
  ~Targets() {
    for (auto& t : down) engine::RenderTexture::ReleaseTemporary(t);
    for (auto& t : up) engine::RenderTexture::ReleaseTemporary(t);
  }
};

}  // namespace

// 0.693 is close to ln 2, so the result is about 2^(intensity / 10) - 1: a setting of 20 gives
// about 3.
float CustomBloom::MaterialIntensity(float intensity) { return std::exp(intensity / 10 * 0.693f) - 1; }

bool CustomBloom::Runnable() const {
  if (!material || !engine::SupportsImageEffects()) return false;
  const engine::Shader* s = engine::Shader::Find(material->shader());
  return s && s->passCount() >= kPasses;
}

void CustomBloom::Start() {
  if (Runnable()) return;
  engine::Log::Warning(std::string("CustomBloom on ") + gameObject()->name() +
                       ": no material with a bloom shader, or no image effects here; switched off");
  set_enabled(false);
}

void CustomBloom::OnRenderImage(const std::shared_ptr<engine::RenderTexture>& src,
                                const std::shared_ptr<engine::RenderTexture>& dst) {
  using engine::Graphics;
  using engine::RenderTexture;
  if (!Runnable()) {
    Graphics::Copy(*src, *dst);
    return;
  }
  // The way up reuses the way down's sizes, 1/32 back to 1/2.
  const std::vector<std::pair<int, int>> sizes = engine::BloomDownSizes(src->width(), src->height());
  Targets t;
  for (int i = 0; i < kLevels; ++i) t.down[i] = RenderTexture::GetTemporary(sizes[i].first, sizes[i].second);
  for (int i = 0; i < kLevels - 1; ++i) {
    // i = 0 takes sizes[4] (1/32) and i = 4 takes sizes[0] (1/2); the smallest size is skipped
    // because the way up starts from it.
    const auto [tw, th] = sizes[kLevels - 2 - i];
    t.up[i] = RenderTexture::GetTemporary(tw, th);
  }
  engine::Material& m = *material;
  m.SetFloat("_Intensity", MaterialIntensity(_Intensity));
  m.SetFloat("_Threshold", _Threshold);
  Graphics::Blit(*src, *t.down[0], &m, 0);
  for (int i = 1; i < kLevels; ++i) Graphics::Blit(*t.down[i - 1], *t.down[i], &m, 1);
  const RenderTexture* from = t.down[kLevels - 1].get();
  for (int i = 0; i < kLevels - 1; ++i) {
    // down[4 - i] has the same size as up[i], so each enlargement is mixed with the image of its
    // own resolution.
    m.SetTexture("_BloomTex", t.down[kLevels - 2 - i]);
    Graphics::Blit(*from, *t.up[i], &m, 2);
    from = t.up[i].get();
  }
  m.SetTexture("_BloomTex", t.up[kLevels - 2]);
  Graphics::Blit(*src, *dst, &m, 3);
  // The material outlives the frame; it must not keep a pooled target alive.
  m.SetTexture("_BloomTex", nullptr);
}
