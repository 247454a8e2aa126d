/*
 * Exercises Texture2D from construction through pixel access, PNG and JPEG round trips, and mip
 * generation. Pixels are written as colours, stored in the texture's format, then read back, so
 * the expected values show what each format loses. Encoded bytes go in through LoadImage, which on
 * success replaces size and format and on failure leaves the texture as it was. Mip levels are
 * read after Apply or LoadImage.
 */
#include "engine/assets/texture2d.h"

#include <gtest/gtest.h>

#include "tests/engine/assets/asset_fixtures.h"

namespace engine {
namespace {

using assets_test::GradientPng;
using assets_test::GradientTexture;

TEST(Texture2D, NewTexturesHaveTheirSizeFormatAndMipCount) {
  struct Case {
    int w, h;
    TextureFormat format;
    bool mips;
    int bytes, mipCount;
  };
  const Case cases[] = {
      {4, 4, TextureFormat::RGBA32, false, 64, 1}, {4, 4, TextureFormat::RGB24, false, 48, 1},
      {8, 2, TextureFormat::RGBA32, true, 64, 4},  {5, 3, TextureFormat::Alpha8, true, 15, 3},
      {1, 1, TextureFormat::RGB24, true, 3, 1},
  };
  // The byte count covers the base level alone, even with mips: 8x2 RGBA32 is 8*2*4 = 64. The mip
  // count halves each side, rounding down but not below 1, until 1x1: 5x3, 2x1, 1x1 gives 3.
  for (const auto& c : cases) {
    Texture2D t(c.w, c.h, c.format, c.mips);
    EXPECT_EQ(t.width(), c.w);
    EXPECT_EQ(t.height(), c.h);
    EXPECT_EQ(t.format(), c.format);
    EXPECT_EQ(t.rawData().size(), size_t(c.bytes)) << c.w << "x" << c.h;
    EXPECT_EQ(t.mipmapCount(), c.mipCount) << c.w << "x" << c.h;
  }
}

TEST(Texture2D, PixelsOutsideAreClampedOnReadAndIgnoredOnWrite) {
  Texture2D t(2, 2, TextureFormat::RGBA32, false);
  t.SetPixel(1, 1, Color::red());
  t.SetPixel(5, -1, Color::green());  // ignored
  // (7, 9) clamps to (1, 1), the red pixel. (-3, -3) clamps to (0, 0), which was never written and
  // so is still clear.
  EXPECT_EQ(t.GetPixel(7, 9), Color::red());
  EXPECT_EQ(t.GetPixel(-3, -3), Color::clear());
  // Pixels are stored row by row, so (1, 1) in a texture 2 wide is index 1*2 + 1 = 3.
  EXPECT_EQ(t.GetPixels32()[3], (Color32{255, 0, 0, 255}));
}

TEST(Texture2D, FormatsDropWhatTheyCannotHold) {
  Texture2D rgb(1, 1, TextureFormat::RGB24, false);
  // RGB24 has no place for the 0.2 alpha, so the pixel reads back opaque.
  rgb.SetPixel(0, 0, Color(1, 0, 0, 0.2f));
  EXPECT_EQ(rgb.GetPixel(0, 0), Color::red());
  Texture2D alpha(1, 1, TextureFormat::Alpha8, false);
  // Alpha8 keeps just the 40; the colour channels read back as white.
  alpha.SetPixels32({{10, 20, 30, 40}});
  EXPECT_EQ(alpha.GetPixels32()[0], (Color32{255, 255, 255, 40}));
}

TEST(Texture2D, SetPixels32NeedsOneColourPerPixel) {
  Texture2D t(2, 2, TextureFormat::RGBA32, false);
  // One colour for four pixels is refused as a whole: even pixel 0 keeps its old value.
  EXPECT_FALSE(t.SetPixels32({{1, 2, 3, 4}}));
  EXPECT_EQ(t.GetPixels32()[0], (Color32{0, 0, 0, 0}));
}

TEST(Texture2D, PngRoundTripKeepsEveryPixelAndTheBottomRowFirst) {
  auto src = GradientTexture(5, 3);
  Texture2D back(1, 1);
  ASSERT_TRUE(back.LoadImage(src->EncodeToPNG()));
  EXPECT_EQ(back.width(), 5);
  EXPECT_EQ(back.height(), 3);
  EXPECT_EQ(back.format(), TextureFormat::RGBA32);
  EXPECT_EQ(back.GetPixels32(), src->GetPixels32());
  EXPECT_EQ(back.GetPixels32()[0], (Color32{0, 0, 100, 200}));  // (0, 0) is the bottom-left pixel
}

TEST(Texture2D, OpaquePngAndJpegDecodeAsRgb24) {
  Texture2D rgb(4, 4, TextureFormat::RGB24, false);
  // Rows 0 and 1 are the bottom half, so red lies below blue. The split also shows up a vertical
  // flip in either codec.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) rgb.SetPixel(x, y, y < 2 ? Color::red() : Color::blue());
  Texture2D fromPng(1, 1), fromJpg(1, 1);
  ASSERT_TRUE(fromPng.LoadImage(rgb.EncodeToPNG()));
  ASSERT_TRUE(fromJpg.LoadImage(rgb.EncodeToJPG(95)));
  EXPECT_EQ(fromPng.format(), TextureFormat::RGB24);
  EXPECT_EQ(fromJpg.format(), TextureFormat::RGB24);
  EXPECT_EQ(fromPng.GetPixels32(), rgb.GetPixels32());
  // JPEG is lossy: the bottom rows stay mostly red, the top rows mostly blue.
  EXPECT_GT(fromJpg.GetPixel(1, 0).r, 0.7f);
  EXPECT_GT(fromJpg.GetPixel(1, 3).b, 0.7f);
}

TEST(Texture2D, BrokenPicturesFailAndLeaveTheTextureAlone) {
  Bytes png = GradientPng(4, 4);
  Bytes truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  Bytes flipped = png;
  flipped[png.size() / 2] ^= 0xFF;
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {{"empty", {}},
               {"text", {'h', 'e', 'l', 'l', 'o'}},
               {"truncated png", truncated},
               {"png header only", Bytes(png.begin(), png.begin() + 8)}};
  for (const auto& c : cases) {
    // A new texture for each case, with a size and format unlike the defaults, so a partial
    // overwrite by one failed load would show and could not leak into the next case.
    Texture2D t(2, 3, TextureFormat::RGB24, false);
    std::string error;
    EXPECT_FALSE(t.LoadImage(c.data, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(t.width(), 2) << c.what;
    EXPECT_EQ(t.format(), TextureFormat::RGB24) << c.what;
  }
  // A flipped byte inside the compressed data may or may not be caught by the decoder; it must not crash.
  Texture2D t(1, 1);
  t.LoadImage(flipped);
}

TEST(Texture2D, ApplyAveragesIntoMipLevels) {
  Texture2D t(2, 2, TextureFormat::RGBA32, true);
  // Level 1 is the mean of these four pixels: red (0+200+0+200)/4 = 100, green (0+0+100+100)/4 =
  // 50, blue 40/4 = 10.
  t.SetPixels32({{0, 0, 0, 255}, {200, 0, 0, 255}, {0, 100, 0, 255}, {200, 100, 40, 255}});
  t.Apply();
  ASSERT_EQ(t.mipmapCount(), 2);
  EXPECT_EQ(t.GetMipPixels32(1), (std::vector<Color32>{{100, 50, 10, 255}}));
  // With two levels the valid indices are 0 and 1; asking for a level past the end gives an empty
  // list.
  EXPECT_TRUE(t.GetMipPixels32(2).empty());
}

TEST(Texture2D, LoadImageReplacesSizeAndKeepsMipChain) {
  Texture2D t(471, 180, TextureFormat::RGBA32, true);
  ASSERT_TRUE(t.LoadImage(GradientPng(8, 4)));
  EXPECT_EQ(t.width(), 8);
  EXPECT_EQ(t.height(), 4);
  // The chain is rebuilt for the new size: 8x4, 4x2, 2x1, 1x1.
  EXPECT_EQ(t.mipmapCount(), 4);
  EXPECT_EQ(t.GetMipPixels32(3).size(), 1u);
}

}  // namespace
}  // namespace engine
