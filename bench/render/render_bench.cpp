// One frame of 500 sprite renderers through an orthographic camera against the same quads (already in
// screen pixels) drawn straight by the rasteriser; and the bloom chain on a 1080 × 2160 frame against
// one plain 3 × 3 box blur over the same frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/ratio_reporter.h"

#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/platform/host_settings.h"
#include "engine/render/camera.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/image_effect.h"
#include "engine/render/rasterizer.h"
#include "engine/render/scene_renderers.h"
#include "engine/ui/ui_runtime.h"

namespace engine {
namespace {

// Times two pairs of workloads and prints one quotient for each pair. The two sprite benchmarks
// each build a Scene and take their positions from Scene::Place, so the renderers and the
// hand-made triangles are meant to cover the same pixels. The two blur benchmarks both read the
// frame made by Picture. main runs them all through one RatioReporter, which keeps the times under
// the function names that main looks up afterwards.
constexpr int kSprites = 500, kW = 1080, kH = 2160;

// Members are destroyed in reverse order, so the player goes before the host settings it was
// created under. Keep host declared first.
struct Scene {
  std::unique_ptr<ScopedHostSettings> host;
  std::unique_ptr<Player> player;
  std::shared_ptr<Texture2D> tex;
  Scene() {
    HostSettings h = HostSettings::FromMachine();
    h.screenWidth = kW;
    h.screenHeight = kH;
    host = std::make_unique<ScopedHostSettings>(h);
    player = std::make_unique<Player>(std::make_unique<VirtualClock>());
    // Dividing by 15 takes red from 0 in the first column to 1 in the last, and green likewise by
    // row. Alpha 0.9 leaves each texel slightly transparent.
    tex = std::make_shared<Texture2D>(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) tex->SetPixel(x, y, Color(x / 15.0f, y / 15.0f, 1, 0.9f));
  }
  // Sprite i: 64 px square at a spread-out place (pixels, bottom-left corner).
  static Vector2 Place(int i) { return {static_cast<float>((i * 97) % (kW - 64)), static_cast<float>((i * 61) % (kH - 64))}; }
};

void BM_SpriteRenderers(benchmark::State& state) {
  Scene s;
  auto* camGo = GameObject::Create("cam");
  auto* cam = camGo->AddComponent<Camera>();
  cam->orthographic = true;
  // Half the view height in world units: 2160 / 200 = 10.8, so 21.6 units span 2160 pixels.
  cam->orthographicSize = kH / 200.0f;  // 100 px per unit
  // Centred at (5.4, 10.8), the camera puts the world origin at the bottom-left corner of the
  // screen, which is where Place counts from.
  camGo->transform()->set_position({kW / 200.0f, kH / 200.0f, -10});
  // 16 / 0.64 = 25 texels per unit makes the sprite 0.64 units wide, or 64 pixels. The pivot at
  // (0, 0) makes the object's position its lower-left corner.
  auto sprite = Sprite::Create(s.tex, {0, 0, 16, 16}, {0, 0}, 16 / 0.64f);
  for (int i = 0; i < kSprites; ++i) {
    auto* go = GameObject::Create("s");
    Vector2 p = Scene::Place(i);
    go->transform()->set_position({p.x / 100, p.y / 100, 0});
    go->AddComponent<SpriteRenderer>()->sprite = sprite;
  }
  FrameBuffer fb;
  for (auto _ : state) {
    UIRuntime::RenderFrame(fb);
    benchmark::DoNotOptimize(fb.pixels().data());
  }
}
BENCHMARK(BM_SpriteRenderers)->Unit(benchmark::kMillisecond);

void BM_SpriteQuadsStraight(benchmark::State& state) {
  Scene s;
  FrameBuffer fb(kW, kH);
  DrawState st;
  st.texture = s.tex.get();
  for (auto _ : state) {
    // Each iteration has to start from the same picture, not from the quads of the one before.
    fb.Clear({0, 0, 0, 255});
    for (int i = 0; i < kSprites; ++i) {
      Vector2 p = Scene::Place(i);
      RasterVertex tl{p.x, p.y + 64, 1, {0, 1}}, tr{p.x + 64, p.y + 64, 1, {1, 1}}, br{p.x + 64, p.y, 1, {1, 0}},
          bl{p.x, p.y, 1, {0, 0}};
      // Both triangles share the diagonal from tl to br and wind the same way.
      const RasterVertex a[3] = {tl, tr, br}, b[3] = {tl, br, bl};
      DrawTriangle(fb, a, st);
      DrawTriangle(fb, b, st);
    }
    benchmark::DoNotOptimize(fb.pixels().data());
  }
}
BENCHMARK(BM_SpriteQuadsStraight)->Unit(benchmark::kMillisecond);

// Red wraps every 256 pixels and green steps once every 32, so neighbouring pixels differ. Pixel
// 40 gets red 280 - 256 = 24 and green 1.
std::shared_ptr<RenderTexture> Picture() {
  auto src = std::make_shared<RenderTexture>(kW, kH);
  uint8_t* p = src->data();
  for (int i = 0; i < kW * kH; ++i, p += 4) p[0] = static_cast<uint8_t>(i * 7), p[1] = static_cast<uint8_t>(i >> 5), p[2] = 200, p[3] = 255;
  return src;
}

void BM_BloomChain(benchmark::State& state) {
  auto src = Picture();
  auto dst = std::make_shared<RenderTexture>(kW, kH);
  Material m(kBloomShader);
  m.SetFloat("_Threshold", 0.5f);
  m.SetFloat("_Intensity", 1);
  for (auto _ : state) {
    std::vector<std::shared_ptr<RenderTexture>> down, up;
    for (auto [w, h] : BloomDownSizes(kW, kH)) down.push_back(RenderTexture::GetTemporary(w, h));
    // Goes backwards so that up[i] has the size of down[4 - i]: up[0] matches down[4] and up[4]
    // matches down[0]. The indexing needs six entries in down.
    for (int i = 4; i >= 0; --i) up.push_back(RenderTexture::GetTemporary(down[i]->width(), down[i]->height()));
    Graphics::Blit(*src, *down[0], &m, 0);
    // Each level is made from the one before it, so the order of these passes matters.
    for (int i = 1; i < 6; ++i) Graphics::Blit(*down[i - 1], *down[i], &m, 1);
    const RenderTexture* from = down[5].get();
    for (int i = 0; i < 5; ++i) {
      // Pass 2 reads two pictures: the result so far and the down level of the target's own size.
      // The texture has to be set before the Blit that uses it.
      m.SetTexture("_BloomTex", down[4 - i]);
      Graphics::Blit(*from, *up[i], &m, 2);
      from = up[i].get();
    }
    m.SetTexture("_BloomTex", up[4]);
    Graphics::Blit(*src, *dst, &m, 3);
    // Handed back within the iteration, so the temporaries do not pile up from one frame to the
    // next.
    for (auto& t : down) RenderTexture::ReleaseTemporary(t);
    for (auto& t : up) RenderTexture::ReleaseTemporary(t);
    benchmark::DoNotOptimize(dst->data());
  }
}
BENCHMARK(BM_BloomChain)->Unit(benchmark::kMillisecond);

// Reads src and writes dst, so pixels already blurred never feed into their neighbours.
void BM_BoxBlurPass(benchmark::State& state) {
  auto src = Picture();
  auto dst = std::make_shared<RenderTexture>(kW, kH);
  for (auto _ : state) {
    const uint8_t* in = src->data();
    uint8_t* out = dst->data();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int k = 0; k < 4; ++k) {
          int sum = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              // Clamping repeats the border pixels: at x = 0 column 0 is counted twice, and a
              // corner pixel four times. The divisor can therefore stay 9 everywhere.
              int sx = std::clamp(x + dx, 0, kW - 1), sy = std::clamp(y + dy, 0, kH - 1);
              sum += in[(static_cast<size_t>(sy) * kW + sx) * 4 + k];
            }
          out[(static_cast<size_t>(y) * kW + x) * 4 + k] = static_cast<uint8_t>(sum / 9);
        }
    benchmark::DoNotOptimize(dst->data());
  }
}
BENCHMARK(BM_BoxBlurPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Ratio gives 0 when either side has no stored time, for example when a filter left it out, and
  // the line is then not printed.
  if (double r = reporter.Ratio("BM_SpriteRenderers", "BM_SpriteQuadsStraight"))
    std::printf("a frame of %d sprite renderers / the same quads straight through the rasteriser: %.2fx (goal <= 1.3x)\n",
                engine::kSprites, r);
  if (double r = reporter.Ratio("BM_BloomChain", "BM_BoxBlurPass"))
    std::printf("bloom chain on %dx%d / one 3x3 box-blur pass over the same frame: %.2fx\n", engine::kW, engine::kH, r);
  return 0;
}
