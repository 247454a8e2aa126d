// Text layout of a 200-character rich text, and drawing a 1080 x 2160 frame of 100 images and 20 texts
// against the same frame drawn the plain way: the same quads blended by a loop and the same glyphs,
// rasterised once by FreeType (the renderer caches its glyphs too), blended at their pen positions.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/ui_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/platform/host_settings.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_runtime.h"
#include "engine/ui/utf16.h"

namespace engine {
namespace {

using bench::Place;

// Times rich text parsing and layout alone, then a whole UI frame drawn by the engine and again by
// hand, and prints the quotient of the two frames. Both frames take their colours from ImageColor
// and use the same grid, but the text lines are written out twice, here and in AddTextLines, so a
// change to one needs the same change in the other. The plain side prepares its glyphs before the
// timing and then only blends.
std::u16string RichText200() {
  std::string s;
  while (utf16::FromUtf8(s).size() < 200) s += "<b>战斗</b>胜利 <color=#ffcc00>gold+15</color> <size=30>!</size> ";
  std::u16string u = utf16::FromUtf8(s);
  // The limit counts UTF-16 units, tags included. One piece is 61 units, so four make 244, and the
  // cut leaves the text ending in the unfinished tag "<colo".
  return u.substr(0, 200);
}

void BM_RichTextLayout(benchmark::State& state) {
  std::shared_ptr<Font> font = Font::GetDefault();
  if (!font) {
    state.SkipWithError("default font not installed");
    return;
  }
  // One glyph source serves all iterations, and s.font points at it, so it has to outlive the
  // loop.
  FontGlyphs glyphs(font);
  std::u16string text = RichText200();
  TextLayoutSettings s;
  s.font = &glyphs;
  s.extents = {600, 400};
  for (auto _ : state) {
    // Parsing is inside the loop, so the result covers both parsing and layout.
    auto styles = ParseRichText(text, 24, FontStyle::Normal, Color::white());
    TextLayout l = LayoutText(text, styles, s);
    benchmark::DoNotOptimize(l.verts.data());
  }
}
BENCHMARK(BM_RichTextLayout);

constexpr int kImages = 100, kTexts = 20, kW = 1080, kH = 2160;

Color ImageColor(int i) { return Color(i / 100.0f, 0.5f, 1, 0.8f); }

void BM_DrawFrame(benchmark::State& state) {
  ScopedHostSettings host(bench::PhoneScreen());
  Player player(std::make_unique<VirtualClock>());
  GameObject* root = GameObject::Create("Canvas");
  root->AddComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
  Canvas::ForceUpdateCanvases();
  for (int i = 0; i < kImages; ++i) {
    GameObject* go = GameObject::Create("img", root->transform());
    // Squares of 160 at steps of 100 overlap their right-hand neighbours by 60 pixels, so blending
    // over earlier images is part of the work. Rows are 200 apart and do not touch.
    Place(go, static_cast<float>((i % 10) * 100), static_cast<float>((i / 10) * 200), 160, 160);
    go->AddComponent<Image>()->set_color(ImageColor(i));
  }
  bench::AddTextLines(root->transform(), kTexts);
  // Lays out the new images and texts before the timing starts.
  Canvas::ForceUpdateCanvases();
  FrameBuffer fb;
  for (auto _ : state) {
    UIRuntime::RenderFrame(fb);
    benchmark::DoNotOptimize(fb.pixels().data());
  }
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

struct PlainGlyph {
  int left = 0, top = 0, width = 0, rows = 0;
  float advance = 0;
  // One byte per pixel, top row first, with exactly width bytes to a row.
  std::vector<uint8_t> coverage;
};

// Mixes the colour over the pixel in whole numbers, rounding down: a = 255 replaces the pixel and
// a = 0 keeps its colour. Green 127 at a = 204 over black gives 25908 / 255 = 101. The result is
// always opaque.
void Blend(uint8_t* p, int r, int g, int b, int a) {
  const int inv = 255 - a;
  p[0] = static_cast<uint8_t>((r * a + p[0] * inv) / 255);
  p[1] = static_cast<uint8_t>((g * a + p[1] * inv) / 255);
  p[2] = static_cast<uint8_t>((b * a + p[2] * inv) / 255);
  p[3] = 255;
}

void BM_DrawFramePlain(benchmark::State& state) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, Font::kDefaultFontPath, 0, &face) != 0) {
    state.SkipWithError("default font not installed");
    return;
  }
  // A width of 0 means the same as the height. The 36 has to match the font size in AddTextLines.
  FT_Set_Pixel_Sizes(face, 0, 36);
  std::vector<std::u16string> lines;
  for (int i = 0; i < kTexts; ++i)
    lines.push_back(utf16::FromUtf8("第" + std::to_string(i) + "行 Level up! 你获得了一件装备"));
  std::map<char16_t, PlainGlyph> glyphs;
  for (const auto& line : lines)
    for (char16_t ch : line) {
      if (glyphs.count(ch)) continue;
      // The entry is made before loading, so a character that fails to load stays an empty glyph
      // with no advance and is not tried again.
      PlainGlyph& g = glyphs[ch];
      if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      g.left = face->glyph->bitmap_left, g.top = face->glyph->bitmap_top;
      g.width = static_cast<int>(bm.width), g.rows = static_cast<int>(bm.rows);
      // FreeType gives the advance in 64ths of a pixel: 1280 would be 20 pixels.
      g.advance = face->glyph->advance.x / 64.0f;
      // Rows in the bitmap are pitch bytes apart, which may be more than the width; copying row by
      // row leaves the padding out.
      for (int y = 0; y < g.rows; ++y) g.coverage.insert(g.coverage.end(), bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + g.width);
    }
  FrameBuffer fb(kW, kH);
  for (auto _ : state) {
    fb.Clear({0, 0, 0, 255});
    for (int i = 0; i < kImages; ++i) {
      const Color c = ImageColor(i);
      const int r = static_cast<int>(c.r * 255), g = static_cast<int>(c.g * 255), b = static_cast<int>(c.b * 255),
                a = static_cast<int>(c.a * 255);
      const int x0 = (i % 10) * 100, y0 = (i / 10) * 200;
      for (int y = y0; y < std::min(y0 + 160, kH); ++y)
        for (int x = x0; x < std::min(x0 + 160, kW); ++x) Blend(fb.row(y) + x * 4, r, g, b, a);
    }
    for (int i = 0; i < kTexts; ++i) {
      // Starts at 20, the left edge that AddTextLines gives its texts.
      float pen = 20;
      const int baseline = i * 100 + 45;
      for (char16_t ch : lines[i]) {
        // Each character was entered in the map before the timing, so this lookup never adds one.
        const PlainGlyph& g = glyphs[ch];
        for (int gy = 0; gy < g.rows; ++gy) {
          // The glyph's top row comes first, so y falls as gy grows: with baseline 45 and top 28,
          // row 0 lands on 73.
          const int y = baseline + g.top - gy;  // rows are stored bottom row first
          if (y < 0 || y >= kH) continue;
          for (int gx = 0; gx < g.width; ++gx) {
            // The pen keeps its fraction and is cut to a whole pixel only here, so rounding does
            // not add up along the line.
            const int x = static_cast<int>(pen) + g.left + gx;
            const uint8_t a = g.coverage[gy * g.width + gx];
            // The check on x matters because Blend writes through a raw pointer.
            if (a != 0 && x >= 0 && x < kW) Blend(fb.row(y) + x * 4, 255, 255, 255, a);
          }
        }
        pen += g.advance;
      }
    }
    benchmark::DoNotOptimize(fb.pixels().data());
  }
  // The face belongs to the library, so it is released first.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_DrawFramePlain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (double r = reporter.Ratio("BM_DrawFrame", "BM_DrawFramePlain"))
    std::printf("drawing a frame of 100 images and 20 texts / the same quads and glyphs by a plain loop: %.2fx\n", r);
  benchmark::Shutdown();
  return 0;
}
