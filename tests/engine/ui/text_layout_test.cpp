/*
 * Lays out strings with the default font and checks the vertices against metrics read straight
 * from that font. The text first gets one style per UTF-16 unit, and LayoutText() then yields four
 * vertices per unit, so index ch * 4 finds a character's quad even inside a tag that draws
 * nothing. Text cut off below the box is the exception and gets no vertices. Coordinates are y up
 * with the origin at the centre of the box, so a 200 x 100 box begins at x -100 and y 50.
 */
#include "engine/ui/text_layout.h"

#include <gtest/gtest.h>

#include "engine/ui/utf16.h"
#include "tests/support/system_files.h"

namespace engine {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected positions need real glyphs, so a missing font stops the test here.
    ASSERT_TRUE(qv_test::Installed(qv_test::kChineseFont));
    font_ = Font::GetDefault();
    ASSERT_TRUE(font_);
    glyphs_ = std::make_unique<FontGlyphs>(font_);
  }

  TextLayout Layout(std::u16string_view text, TextAnchor align = TextAnchor::UpperLeft, Vector2 box = {200, 100},
                    bool rich = true) {
    TextLayoutSettings s;
    s.font = glyphs_.get();
    s.extents = box;
    s.alignment = align;
    auto styles = rich ? ParseRichText(text, kSize, FontStyle::Normal, Color::white())
                       : PlainStyles(text, kSize, FontStyle::Normal, Color::white());
    return LayoutText(text, styles, s);
  }
  // Real metrics straight from the font, independent of the glyph cache under test.
  CharacterInfo Info(char32_t c, int size = kSize, FontStyle st = FontStyle::Normal) {
    CharacterInfo info;
    font_->GetCharacterInfo(c, info, size, st);
    return info;
  }
  GlyphRaster Raster(char32_t c, int size = kSize, FontStyle st = FontStyle::Normal) {
    GlyphRaster r;
    font_->GetGlyphRaster(c, r, size, st);
    return r;
  }
  // Upper-left in a 200 x 100 box centred on the pivot: first baseline.
  float Baseline(int size = kSize) { return 50.0f - static_cast<float>(font_->ascent(size)); }

  // A character with nothing to draw keeps its quad, collapsed to the pen's position on the
  // baseline.
  static void ExpectZeroQuadAt(const TextLayout& l, int ch, float x, float y) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(l.verts[ch * 4 + k].position.x, x, 1e-3f) << "char " << ch << " corner " << k;
      EXPECT_NEAR(l.verts[ch * 4 + k].position.y, y, 1e-3f) << "char " << ch << " corner " << k;
    }
  }
  void ExpectGlyphQuad(const TextLayout& l, int ch, char32_t c, float penX, float baseline, int size = kSize,
                       FontStyle st = FontStyle::Normal) {
    GlyphRaster r = Raster(c, size, st);
    // A glyph without pixels would make the corner checks empty. ASSERT leaves only this helper,
    // so the calling test carries on.
    ASSERT_GT(r.width, 0);
    const UIVertex* v = &l.verts[ch * 4];
    // The raster's left and top are offsets from the pen and the baseline, with top pointing up.
    float left = penX + r.left, top = baseline + r.top;
    EXPECT_NEAR(v[0].position.x, left, 1e-3f);  // top-left
    EXPECT_NEAR(v[0].position.y, top, 1e-3f);
    EXPECT_NEAR(v[1].position.x, left + r.width, 1e-3f);  // top-right
    EXPECT_NEAR(v[1].position.y, top, 1e-3f);
    EXPECT_NEAR(v[2].position.x, left + r.width, 1e-3f);  // bottom-right
    EXPECT_NEAR(v[2].position.y, top - r.height, 1e-3f);
    EXPECT_NEAR(v[3].position.x, left, 1e-3f);  // bottom-left
    EXPECT_NEAR(v[3].position.y, top - r.height, 1e-3f);
  }

  static constexpr int kSize = 20;
  std::shared_ptr<Font> font_;
  std::unique_ptr<FontGlyphs> glyphs_;
};

TEST_F(TextLayoutTest, PlainTextQuadsFollowThePenInCornerOrder) {
  TextLayout l = Layout(u"AB");
  ASSERT_EQ(l.verts.size(), 8u);
  ExpectGlyphQuad(l, 0, U'A', -100, Baseline());
  ExpectGlyphQuad(l, 1, U'B', -100 + Info(U'A').advance, Baseline());
  // The glyph's texture coordinates cover the full 0..1 range, with v running down.
  EXPECT_EQ(l.verts[0].uv0, Vector2(0, 0));
  EXPECT_EQ(l.verts[2].uv0, Vector2(1, 1));
}

TEST_F(TextLayoutTest, EachTagGetsZeroQuadsAndStylesItsText) {
  struct Case {
    const char* name;
    std::u16string text;
    // Equals the length of the opening tag: 3 for bold, 9 for size, 17 for the hex colour.
    int glyphAt;  // the one visible character
    int size;
    FontStyle style;
    Color32 color;
  };
  const Color32 white{255, 255, 255, 255};
  const Case cases[] = {
      {"bold", u"<b>A</b>", 3, kSize, FontStyle::Bold, white},
      {"italic", u"<i>A</i>", 3, kSize, FontStyle::Italic, white},
      {"size", u"<size=40>A</size>", 9, 40, FontStyle::Normal, white},
      {"hex colour", u"<color=#ff000080>A</color>", 17, kSize, FontStyle::Normal, {255, 0, 0, 128}},
      {"named colour", u"<color=blue>A</color>", 12, kSize, FontStyle::Normal, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout l = Layout(c.text);
    ASSERT_EQ(l.verts.size(), c.text.size() * 4);
    // The line takes its ascent from the styled size, 40 in the size case, and the empty quads of
    // the opening tag already sit on that baseline.
    float baseline = Baseline(c.size);
    for (int k = 0; k < c.glyphAt; ++k) ExpectZeroQuadAt(l, k, -100, baseline);
    ExpectGlyphQuad(l, c.glyphAt, U'A', -100, baseline, c.size, c.style);
    EXPECT_EQ(l.verts[c.glyphAt * 4].color, c.color);
    float after = -100 + Info(U'A', c.size, c.style).advance;
    for (int k = c.glyphAt + 1; k < static_cast<int>(c.text.size()); ++k) ExpectZeroQuadAt(l, k, after, baseline);
  }
}

TEST_F(TextLayoutTest, BrokenOrUnopenedTagsStayText) {
  for (std::u16string t : {u"</b>", u"<size=x>", u"<color=nope>", u"<b", u"<quad size=3>"}) {
    TextLayout l = Layout(t, TextAnchor::UpperLeft, {1000, 100});
    ASSERT_EQ(l.verts.size(), t.size() * 4);
    const UIVertex* lt = &l.verts[0];
    // A recognised tag would have a zero-width quad here, so any width shows that the text was
    // kept.
    EXPECT_GT(lt[1].position.x, lt[0].position.x) << utf16::ToUtf8(t) << ": '<' drawn as a glyph";
  }
}

// Fractions are cut, 40.9 to 40, and sizes too large have to clamp before they become an int,
// because converting an out-of-range float to int is undefined. Infinity clamps like a large
// number, while zero, minus infinity and NaN leave the text as typed at the base size 16.
TEST(RichText, SizesBeyondTheLargestClampAndNonNumbersStayText) {
  struct Case {
    std::u16string text;
    bool tag;  // recognised as a tag
    int size;  // of the "A" after it
  } cases[] = {
      {u"<size=40>A", true, 40},
      {u"<size=40.9>A", true, 40},
      {u"<size=2048>A", true, Font::kMaxPixelSize},
      {u"<size=5000>A", true, Font::kMaxPixelSize},
      {u"<size=1e10>A", true, Font::kMaxPixelSize},
      {u"<size=3.4e38>A", true, Font::kMaxPixelSize},
      {u"<size=inf>A", true, Font::kMaxPixelSize},
      {u"<size=1e39>A", false, 16},  // beyond float: not a number the tag can hold
      {u"<size=nan>A", false, 16},
      {u"<size=-inf>A", false, 16},
      {u"<size=0>A", false, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16::ToUtf8(c.text));
    std::vector<RichChar> st = ParseRichText(c.text, 16, FontStyle::Normal, Color::white());
    ASSERT_EQ(st.size(), c.text.size());
    EXPECT_EQ(st[0].isTag, c.tag);
    EXPECT_EQ(st.back().size, c.size);
  }
}

TEST_F(TextLayoutTest, RichTextOffDrawsTagCharacters) {
  TextLayout l = Layout(u"<b>A</b>", TextAnchor::UpperLeft, {1000, 100}, /*rich=*/false);
  ASSERT_EQ(l.verts.size(), 32u);
  // The box is 1000 wide, so the pen starts at -500; the three tag characters each add their
  // advance before 'A' at index 3.
  ExpectGlyphQuad(l, 0, U'<', -500, Baseline());
  ExpectGlyphQuad(l, 3, U'A', -500 + Info('<').advance + Info('b').advance + Info('>').advance, Baseline());
}

TEST_F(TextLayoutTest, QuadTagLeavesAPlaceholderOfItsSize) {
  std::u16string text = u"AB<quad name=item_1001 size=30 width=1.5 />C";
  TextLayout l = Layout(text, TextAnchor::UpperLeft, {400, 100});
  ASSERT_EQ(l.verts.size(), text.size() * 4);
  // The line grows to the placeholder's height when that is above the font's ascent.
  float ascent = std::max(30.0f, static_cast<float>(font_->ascent(kSize)));
  float baseline = 50 - ascent;
  float pen = -200 + Info('A').advance + Info('B').advance;
  const UIVertex* q = &l.verts[2 * 4];
  EXPECT_NEAR(q[0].position.x, pen, 1e-3f);
  EXPECT_NEAR(q[0].position.y, baseline + 30, 1e-3f);
  // Width is a multiple of size: 30 * 1.5 = 45, and text after the tag continues from there.
  EXPECT_NEAR(q[2].position.x, pen + 45, 1e-3f);
  EXPECT_NEAR(q[2].position.y, baseline, 1e-3f);
  EXPECT_EQ(l.glyphs[2], nullptr) << "the placeholder draws nothing itself";
  int last = static_cast<int>(text.size()) - 1;
  for (int k = 3; k < last; ++k) ExpectZeroQuadAt(l, k, pen + 45, baseline);
  ExpectGlyphQuad(l, last, U'C', pen + 45, baseline);
}

TEST_F(TextLayoutTest, AlignmentPivotsAndPlacement) {
  struct Case {
    TextAnchor a;
    Vector2 pivot;
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, {0, 1}},    {TextAnchor::UpperCenter, {.5f, 1}},    {TextAnchor::UpperRight, {1, 1}},
      {TextAnchor::MiddleLeft, {0, .5f}}, {TextAnchor::MiddleCenter, {.5f, .5f}}, {TextAnchor::MiddleRight, {1, .5f}},
      {TextAnchor::LowerLeft, {0, 0}},    {TextAnchor::LowerCenter, {.5f, 0}},    {TextAnchor::LowerRight, {1, 0}},
  };
  float adv = Info('H').advance, lineH = static_cast<float>(font_->lineHeight(kSize));
  // A line is at least ascent plus descent tall, even if the font reports less.
  lineH = std::max(lineH, static_cast<float>(font_->ascent(kSize) + font_->descent(kSize)));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.a));
    EXPECT_EQ(TextAnchorPivot(c.a), c.pivot);
    TextLayout l = Layout(u"H", c.a);
    // The pivot is the share of the free space placed before the text: 0 starts at the left edge,
    // 1 ends at the right. Vertically it counts from the bottom, hence 1 - y below.
    float penX = -100 + (200 - adv) * c.pivot.x;
    float top = 50 - (100 - lineH) * (1 - c.pivot.y);
    ExpectGlyphQuad(l, 0, U'H', penX, top - font_->ascent(kSize));
  }
}

TEST_F(TextLayoutTest, ChineseTextLaysOutAndWrapsBetweenCharacters) {
  TextLayout one = Layout(u"你好");
  ASSERT_EQ(one.verts.size(), 8u);
  ASSERT_NE(one.glyphs[0], nullptr);
  EXPECT_TRUE(one.glyphs[0]->found);
  ExpectGlyphQuad(one, 1, U'好', -100 + Info(U'你').advance, Baseline());

  // Room for two and a half characters, so two fit and the second line starts at index 2, with no
  // space needed to break.
  float w = Info(U'你').advance * 2.5f;
  TextLayout wrapped = Layout(u"你好世界", TextAnchor::UpperLeft, {w, 200});
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_EQ(wrapped.lines[1].startCharIdx, 2);
  ExpectGlyphQuad(wrapped, 2, U'世', -w / 2, wrapped.lines[1].topY - font_->ascent(kSize));
}

TEST_F(TextLayoutTest, SurrogatePairIsTwoCharactersOneGlyph) {
  // The emoji takes two UTF-16 units: 'a' is index 0, the pair is 1 and 2, and 'b' is 3.
  std::u16string text = u"a\U0001F600b";
  ASSERT_EQ(text.size(), 4u);
  TextLayout l = Layout(text, TextAnchor::UpperLeft, {400, 100});
  ASSERT_EQ(l.verts.size(), 16u);
  float pen = -200 + Info('a').advance;
  // The pen moves by the glyph's advance, or by 0 if there is no glyph, so the test does not
  // depend on the font having this character.
  float emoji = l.glyphs[1] ? l.glyphs[1]->advance : 0;
  EXPECT_EQ(l.glyphs[2], nullptr) << "the low half draws nothing";
  ExpectZeroQuadAt(l, 2, pen + emoji, 50 - font_->ascent(kSize));
  ExpectGlyphQuad(l, 3, U'b', pen + emoji, 50.0f - font_->ascent(kSize));
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndTruncatesLinesBelowTheBox) {
  float word = Info('a').advance * 2 + Info(' ').advance;
  // One pixel more than "aa" and its space need, so "bb" has to wrap; the space stays on the first
  // line and the second starts at index 3.
  TextLayout l = Layout(u"aa bb", TextAnchor::UpperLeft, {word + 1, 200});
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_EQ(l.lines[1].startCharIdx, 3);

  float lineH = static_cast<float>(font_->lineHeight(kSize));
  // One and a half lines of height hold one whole line; a line that would cross the lower edge is
  // dropped.
  TextLayout cut = Layout(u"a\nb\nc", TextAnchor::UpperLeft, {200, lineH * 1.5f});
  EXPECT_EQ(cut.lines.size(), 1u);
  EXPECT_EQ(cut.verts.size(), 2u * 4) << "'a' and its newline; the rest is cut off";
}

TEST_F(TextLayoutTest, TriangleStreamRepeatsCornersPerCharacter) {
  TextLayout l = Layout(u"AB");
  std::vector<UIVertex> tri = ToTriangleStream(l.verts);
  ASSERT_EQ(tri.size(), 12u);
  // Two triangles, 0-1-2 and 2-3-0, share a diagonal, which makes 6 vertices out of 4.
  const int order[6] = {0, 1, 2, 2, 3, 0};
  for (int ch = 0; ch < 2; ++ch)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(tri[ch * 6 + k].position, l.verts[ch * 4 + order[k]].position);
}

}  // namespace
}  // namespace engine
