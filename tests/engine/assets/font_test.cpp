/*
 * Checks font loading, glyph measuring and rasterising against real system faces, and the failures
 * that bad files must produce. The two fixtures stop a test early when a face it needs is not
 * installed; LatinFont also opens one for the body to use. Measurements are compared with each
 * other or with a tolerance, not with exact pixel counts, so they hold for whichever build of the
 * face is installed. The loading tests write their own files into a scratch folder and look for
 * the file name in the error text.
 */
#include "engine/assets/font.h"

#include <gtest/gtest.h>

#include "engine/core/utf8.h"
#include "tests/engine/assets/asset_fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_files.h"

namespace engine {
namespace {

// A regular Latin face: no bold, no italic, no CJK.
class LatinFont : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp keeps the test body from running, so the bodies may dereference
    // font without a check.
    ASSERT_TRUE(qv_test::Installed(qv_test::kLatinFont));
    font = Font::FromFile(qv_test::kLatinFont.path);
    ASSERT_TRUE(font);
  }
  std::shared_ptr<Font> font;
};

// For tests that find fonts through the system rather than by path; they need both faces installed
// but open none up front.
class SystemFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qv_test::Installed(qv_test::kLatinFont));
    ASSERT_TRUE(qv_test::Installed(qv_test::kChineseFont));
  }
};

TEST_F(LatinFont, AdvanceGrowsWithSize) {
  CharacterInfo small, big;
  ASSERT_TRUE(font->GetCharacterInfo('W', small, 12));
  ASSERT_TRUE(font->GetCharacterInfo('W', big, 48));
  EXPECT_GT(small.advance, 0);
  // 48 / 12 is 4, and the advance should scale the same way; the 0.3 leaves room for rounding,
  // which weighs most at size 12.
  EXPECT_NEAR(big.advance / small.advance, 4.0, 0.3);
  EXPECT_EQ(big.size, 48);
  EXPECT_GT(big.glyphHeight(), small.glyphHeight());
}

TEST_F(LatinFont, SizeZeroMeansTheFontSize) {
  font->set_fontSize(30);
  CharacterInfo a, b;
  // With no size passed, the call must fall back to fontSize, so it has to report 30 and the same
  // advance as the explicit request below.
  font->GetCharacterInfo('a', a);
  font->GetCharacterInfo('a', b, 30);
  EXPECT_EQ(a.size, 30);
  EXPECT_FLOAT_EQ(a.advance, b.advance);
}

TEST_F(LatinFont, MissingStylesAreSynthesised) {
  CharacterInfo normal, bold, italic, both;
  ASSERT_TRUE(font->GetCharacterInfo('H', normal, 32, FontStyle::Normal));
  ASSERT_TRUE(font->GetCharacterInfo('H', bold, 32, FontStyle::Bold));
  ASSERT_TRUE(font->GetCharacterInfo('H', italic, 32, FontStyle::Italic));
  ASSERT_TRUE(font->GetCharacterInfo('H', both, 32, FontStyle::BoldAndItalic));
  // The face has no bold or italic of its own, so any difference from the normal glyph comes from
  // emboldening or slanting it. Bold must widen both the ink and the advance, or neighbouring bold
  // letters would crowd each other.
  EXPECT_GT(bold.advance, normal.advance);
  EXPECT_GT(bold.glyphWidth(), normal.glyphWidth());
  EXPECT_GT(italic.maxX, normal.maxX);  // the slant leans the top to the right
  // The slant pivots on the baseline: H stands on it, so its bottom edge stays put while its top
  // moves.
  EXPECT_EQ(italic.minY, normal.minY);
  EXPECT_GT(both.maxX, bold.maxX);
}

TEST_F(SystemFonts, DefaultFontCoversChinese) {
  auto font = Font::GetDefault();
  ASSERT_TRUE(font);
  const std::u16string text = Font::ToUtf16("资源更新");
  // Twelve UTF-8 bytes, three per character, become four UTF-16 units because none of these
  // characters needs a surrogate pair.
  ASSERT_EQ(text.size(), 4u);
  font->RequestCharactersInTexture(text, 20);
  for (char16_t c : text) {
    CharacterInfo info;
    ASSERT_TRUE(font->GetCharacterInfo(c, info, 20));
    // Chinese glyphs fill a square cell, so the advance is close to the requested size of 20.
    EXPECT_NEAR(info.advance, 20, 2);
  }
}

TEST_F(LatinFont, CharactersWithoutGlyphsAreReported) {
  CharacterInfo info;
  EXPECT_FALSE(font->GetCharacterInfo(0xD83D, info, 16));  // a lone surrogate
  EXPECT_FALSE(font->GetCharacterInfo(0x8D44, info, 16));  // no CJK in this face
  EXPECT_FALSE(font->HasCharacter(0x8D44));
  GlyphRaster r;
  EXPECT_FALSE(font->GetGlyphRaster(0x8D44, r, 16));
}

TEST_F(LatinFont, RasterMatchesTheGlyphBox) {
  CharacterInfo info;
  GlyphRaster r;
  ASSERT_TRUE(font->GetCharacterInfo('A', info, 24));
  ASSERT_TRUE(font->GetGlyphRaster('A', r, 24));
  EXPECT_NEAR(r.width, info.glyphWidth(), 1);
  EXPECT_NEAR(r.height, info.glyphHeight(), 1);
  EXPECT_NEAR(r.top, info.maxY, 1);
  // One coverage byte per pixel, rows packed without padding.
  ASSERT_EQ(r.alpha.size(), size_t(r.width * r.height));
  int covered = 0;
  // Counts pixels more than half covered, so a bitmap of the right size that was left blank would
  // still fail.
  for (uint8_t a : r.alpha) covered += a > 128;
  EXPECT_GT(covered, 10);
  GlyphRaster space;
  // A space succeeds with no pixels, which sets it apart from a missing glyph, where the call
  // returns false.
  ASSERT_TRUE(font->GetGlyphRaster(' ', space, 24));
  EXPECT_TRUE(space.alpha.empty());
}

TEST(Font, UnreadableFontsFailWithTheFileName) {
  std::string error;
  EXPECT_FALSE(Font::FromBytes("x", {1, 2, 3, 4}, &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(Font::FromFile("/nonexistent/face.ttf", &error));
  EXPECT_NE(error.find("/nonexistent/face.ttf"), std::string::npos);
  qv_test::ScratchDir dir;
  dir.Write("bad.ttf", std::string("not a font at all"));
  error.clear();
  EXPECT_FALSE(Font::FromFile(dir.File("bad.ttf"), &error));
  EXPECT_NE(error.find("bad.ttf"), std::string::npos);
}

TEST(Font, EmptyFilesAndFoldersAreNotFonts) {
  qv_test::ScratchDir dir;
  dir.Write("empty.ttf", std::string());
  // A folder can be opened on some systems and fail later on reading, so it is tried under a
  // font's name too.
  std::filesystem::create_directories(dir.File("folder.ttf"));
  for (const char* name : {"empty.ttf", "folder.ttf"}) {
    std::string error;
    EXPECT_FALSE(Font::FromFile(dir.File(name), &error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

// Fonts from one file share its mapping; one replaced under the same name must not serve the old face.
TEST(Font, AFileReplacedUnderTheSameNameGivesTheNewFace) {
  ASSERT_TRUE(qv_test::Installed(qv_test::kLatinFont));
  ASSERT_TRUE(qv_test::Installed(qv_test::kChineseFont));
  qv_test::ScratchDir dir;
  const std::string path = dir.File("face.ttf");
  std::filesystem::copy_file(qv_test::kLatinFont.path, path);
  auto first = Font::FromFile(path), again = Font::FromFile(path);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->familyName(), again->familyName());
  // The new face is written beside the old one and renamed over it. Copying straight onto face.ttf
  // would change the bytes that first and again are still reading; the rename gives the path a new
  // file and leaves the old one intact for its holders.
  std::filesystem::copy_file(qv_test::kChineseFont.path, dir.File("next.ttf"));
  std::filesystem::rename(dir.File("next.ttf"), path);
  auto replaced = Font::FromFile(path);
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced->familyName(), first->familyName());
  CharacterInfo info;
  EXPECT_TRUE(first->GetCharacterInfo('x', info));  // the old face still reads its own bytes
}

TEST_F(LatinFont, ClonesAreIndependentObjectsOverTheSameFace) {
  font->set_fontSize(22);
  auto copy = font->Clone();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), font.get());
  EXPECT_NE(copy->GetInstanceID(), font->GetInstanceID());
  EXPECT_EQ(copy->fontSize(), 22);
  font.reset();  // the copy must not depend on the original's face
  CharacterInfo info;
  EXPECT_TRUE(copy->GetCharacterInfo('x', info));
}

TEST_F(SystemFonts, ByFileStemOrFamily) {
  auto byStem = Font::CreateDynamicFontFromOSFont("DejaVuSans", 18);
  ASSERT_TRUE(byStem);
  EXPECT_EQ(byStem->fontSize(), 18);
  auto byFamily = Font::CreateDynamicFontFromOSFont("WenQuanYi Micro Hei", 12);
  ASSERT_TRUE(byFamily);
  // A glyph the Latin face lacks shows that the family lookup reached the Chinese font and not a
  // fallback.
  EXPECT_TRUE(byFamily->HasCharacter(0x8D44));
  EXPECT_FALSE(Font::CreateDynamicFontFromOSFont("No Such Font Family", 12));
}

// The font requests and measures what the text layout draws: the engine's one decoding.
TEST(Font, Utf8ToUtf16IsTheEngineDecoding) {
  // In order: an ASCII letter, a whole three-byte character (U+8D44), the same character cut after
  // two bytes, a four-byte emoji that needs a surrogate pair, and an encoded surrogate (U+D800),
  // which is not valid UTF-8. Decoders tend to differ on the broken parts, so those are what the
  // comparison rests on.
  const std::string text = "a\xE8\xB5\x84\xE8\xB5\xF0\x9F\x98\x80\xED\xA0\x80";
  EXPECT_EQ(Font::ToUtf16(text), utf8::ToUtf16(text));
}

}  // namespace
}  // namespace engine
