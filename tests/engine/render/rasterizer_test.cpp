/*
 * Checks how quads become pixels in a FrameBuffer, and how a frame is copied back into a texture.
 * The tests draw into tiny buffers cleared to a known colour and compare single pixels, so edge
 * rules, blending and texel choice show up exactly. Others feed in flat, infinite, NaN or huge
 * geometry, which must draw nothing or be clamped. Coordinates have their origin at the bottom
 * left, with y going up.
 */
#include "engine/render/rasterizer.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "engine/assets/texture2d.h"
#include "engine/render/screen_capture.h"

namespace engine {
namespace {

// Corners of an axis-aligned box in the rasteriser's order: TL, TR, BR, BL.
void Box(Vector2 (&c)[4], float x0, float y0, float x1, float y1) {
  c[0] = {x0, y1}, c[1] = {x1, y1}, c[2] = {x1, y0}, c[3] = {x0, y0};
}

TEST(Rasterizer, CoversPixelsWhoseCentresLieInside) {
  FrameBuffer fb(8, 8);
  fb.Clear({0, 0, 0, 255});
  Vector2 c[4];
  Box(c, 2.5f, 2.5f, 4.5f, 4.0f);  // top and left edges are inside, bottom and right outside
  DrawQuad(fb, c, Color::white(), {});
  // A centre on the bottom or right edge is left out, while one on the top or left is taken in, so
  // a pixel on the border of two touching quads is drawn by one of them.
  EXPECT_EQ(fb.GetPixel(2, 2).r, 0) << "centre on the bottom edge";
  for (int x : {2, 3}) EXPECT_EQ(fb.GetPixel(x, 3).r, 255) << x << " (2: centre on the left edge)";
  EXPECT_EQ(fb.GetPixel(4, 3).r, 0) << "centre 4.5 is on the right edge: outside";
  EXPECT_EQ(fb.GetPixel(3, 4).r, 0);
}

TEST(Rasterizer, BlendsAndSamplesNearestTexel) {
  FrameBuffer fb(4, 4);
  fb.Clear({0, 0, 255, 255});
  Vector2 c[4];
  Box(c, 0, 0, 4, 4);
  DrawQuad(fb, c, Color(1, 0, 0, 0.5f), {});
  // Half of 255 is 127.5: red rounds to 128 and blue keeps the remaining 127.
  EXPECT_EQ(fb.GetPixel(1, 1), (Color32{128, 0, 127, 255}));

  Texture2D tex(2, 1, TextureFormat::RGB24, false);
  tex.SetPixel(0, 0, Color::green());
  tex.SetPixel(1, 0, Color::white());
  QuadSource src;
  src.texture = &tex;
  DrawQuad(fb, c, Color::white(), src);
  // Pixel 1 has its centre at 1.5 / 4 = 0.375, which is 0.75 texels in and so texel 0; pixel 2
  // lands at 1.25, in texel 1.
  EXPECT_EQ(fb.GetPixel(1, 2), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(fb.GetPixel(2, 2), (Color32{255, 255, 255, 255}));

  const uint8_t mask[2] = {0, 255};  // left half empty
  QuadSource glyph;
  glyph.coverage = mask;
  glyph.coverageWidth = 2;
  glyph.coverageHeight = 1;
  fb.Clear({0, 0, 0, 255});
  DrawQuad(fb, c, Color::red(), glyph);
  EXPECT_EQ(fb.GetPixel(0, 0).r, 0);
  EXPECT_EQ(fb.GetPixel(3, 0).r, 255);
}

TEST(Rasterizer, DegenerateAndOffscreenQuadsDrawNothing) {
  FrameBuffer fb(4, 4);
  fb.Clear({0, 0, 0, 255});
  Vector2 flat[4] = {{0, 2}, {4, 2}, {4, 2}, {0, 2}};
  DrawQuad(fb, flat, Color::white(), {});
  Vector2 off[4];
  Box(off, -10, -10, -5, -5);
  DrawQuad(fb, off, Color::white(), {});
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Converting NaN or infinity to an integer is undefined in C++, so such corners must be refused
  // before pixel bounds are computed.
  for (auto [x0, y0, x1, y1] : {std::array{-inf, -inf, inf, inf}, std::array{0.f, 0.f, nan, 4.f},
                                 std::array{nan, nan, nan, nan}, std::array{0.f, -inf, 4.f, 4.f}}) {
    Box(off, x0, y0, x1, y1);
    DrawQuad(fb, off, Color::white(), {});
    FillScreenRect(fb, Rect(x0, y0, x1 - x0, y1 - y0), {255, 255, 255, 255});
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(fb.GetPixel(x, y).r, 0);
}

TEST(Rasterizer, HugeQuadsAndTextureCoordinatesClampInsteadOfOverflowing) {
  FrameBuffer fb(4, 4);
  fb.Clear({0, 0, 0, 255});
  Texture2D tex(1, 1, TextureFormat::RGB24, false);
  tex.SetPixel(0, 0, Color::green());
  QuadSource src;
  src.texture = &tex;
  // These values are far outside the range of int, so they must be clamped while still floating
  // point.
  src.uvTL = {-1e30f, 1e30f}, src.uvTR = {1e30f, 1e30f}, src.uvBL = {-1e30f, -1e30f};
  Vector2 c[4];
  Box(c, -1e15f, -1e15f, 1e15f, 1e15f);
  DrawQuad(fb, c, Color::white(), src);
  EXPECT_EQ(fb.GetPixel(0, 0), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(fb.GetPixel(3, 3), (Color32{0, 255, 0, 255}));
}

TEST(ScreenCapture, ReadPixelsClipsToFrameAndTexture) {
  FrameBuffer fb(4, 3);
  fb.Clear({10, 20, 30, 40});
  fb.SetPixel(3, 2, {255, 0, 0, 7});
  Texture2D tex(2, 2, TextureFormat::RGB24, false);
  // The rectangle is cut to x = 2 to 3 and y = 1 to 2, just filling the texture, so frame pixel
  // (3, 2) lands at texel (1, 1).
  EXPECT_TRUE(ScreenCapture::ReadPixels(tex, {2, 1, 10, 10}, 0, 0, fb));
  EXPECT_EQ(tex.GetPixel(1, 1).ToColor32(), (Color32{255, 0, 0, 255})) << "alpha dropped for RGB";
  EXPECT_EQ(tex.GetPixel(0, 0).ToColor32(), (Color32{10, 20, 30, 255}));
  EXPECT_FALSE(ScreenCapture::ReadPixels(tex, {10, 10, 2, 2}, 0, 0, fb));
}

}  // namespace
}  // namespace engine
