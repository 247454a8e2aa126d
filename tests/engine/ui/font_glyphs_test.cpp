/*
 * Checks the glyph cache: which requests share an entry, how it keeps to its byte budget, and what
 * happens to glyphs it drops. The tests compare the returned references to tell a cached glyph
 * from a newly made one. They need a Latin font installed on the system.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/ui/glyph_source.h"
#include "tests/support/system_files.h"

namespace engine {
namespace {

class FontGlyphsTest : public ::testing::Test {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so no test runs with a null font.
  void SetUp() override {
    ASSERT_TRUE(qv_test::Installed(qv_test::kLatinFont));
    font_ = Font::FromFile(qv_test::kLatinFont.path);
    ASSERT_TRUE(font_);
  }
  std::shared_ptr<Font> font_;
};

TEST_F(FontGlyphsTest, SizesAboveTheLargestShareItsEntry) {
  FontGlyphs cache(font_);
  // 1 << 24 | 16 once landed on the entry of size 16.
  GlyphRef largest = cache.Glyph(U'.', Font::kMaxPixelSize, FontStyle::Normal);
  for (int size : {Font::kMaxPixelSize + 1, 100000, (1 << 24) | 16, INT_MAX})
    EXPECT_EQ(cache.Glyph(U'.', size, FontStyle::Normal), largest) << size;
  EXPECT_EQ(cache.cachedGlyphs(), 1u);

  GlyphRaster r;
  ASSERT_TRUE(font_->GetGlyphRaster(U'.', r, Font::kMaxPixelSize));
  EXPECT_EQ(largest->width, r.width);
  EXPECT_NE(cache.Glyph(U'.', 16, FontStyle::Normal), largest);
}

TEST_F(FontGlyphsTest, StaysWithinItsBudgetDroppingTheLeastRecentlyUsed) {
  const size_t budget = 4096;  // a handful of 32 px letters
  FontGlyphs cache(font_, budget);
  GlyphRef a = cache.Glyph(U'A', 32, FontStyle::Normal);
  GlyphRef b = cache.Glyph(U'B', 32, FontStyle::Normal);
  for (char32_t c = U'C'; c <= U'Z'; ++c) {
    cache.Glyph(c, 32, FontStyle::Normal);
    // Asking for A after each new letter keeps it recently used, while B is left untouched and
    // ages until it is dropped.
    EXPECT_EQ(cache.Glyph(U'A', 32, FontStyle::Normal), a) << "a glyph in use every frame is kept";
    EXPECT_LE(cache.cachedBytes(), budget);
  }
  EXPECT_LT(cache.cachedGlyphs(), 25u);
  EXPECT_NE(cache.Glyph(U'B', 32, FontStyle::Normal), b) << "the least recently used was dropped";
  // A dropped glyph stays whole for the text that still holds it.
  EXPECT_TRUE(b->found);
  EXPECT_EQ(b->coverage.size(), static_cast<size_t>(b->width) * b->height);
}

TEST_F(FontGlyphsTest, AGlyphLargerThanTheBudgetIsStillServed) {
  FontGlyphs cache(font_, 1);
  GlyphRef a = cache.Glyph(U'A', 32, FontStyle::Normal);
  GlyphRef b = cache.Glyph(U'B', 32, FontStyle::Normal);
  EXPECT_GT(b->width, 0);
  // Even one glyph exceeds a one-byte budget, so B pushes out A but stays cached itself, and
  // asking again returns the same entry.
  EXPECT_EQ(cache.cachedGlyphs(), 1u);
  EXPECT_EQ(cache.Glyph(U'B', 32, FontStyle::Normal), b);
}

}  // namespace
}  // namespace engine
