// Text layout: turns a UTF-16 text with its per-unit styles into quads placed with the font's real
// glyph metrics, in the text's local space (origin at the pivot, y up).
//
// Contract the rich-text components build on: every UTF-16 code unit is a character with four
// vertices, top-left, top-right, bottom-right, bottom-left. Tag characters and the low half of a
// surrogate pair get zero-size quads at the pen position; the first character of a <quad/> tag gets
// a placeholder of the tag's size whose bottom sits on the baseline. Lines cut off by vertical
// truncation emit no vertices, so the list can end early. Pure: no scene, no state.
#pragma once
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/glyph_source.h"
#include "engine/ui/rich_text.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

// Point of the box the text is aligned to: (0, 1) for upper-left ... (1, 0) for lower-right.
Vector2 TextAnchorPivot(TextAnchor a);

struct UIVertex {
  Vector3 position;
  Color32 color;
  Vector2 uv0;  // (0,0) top-left .. (1,1) bottom-right of the character's glyph raster
};

struct TextLayoutSettings {
  GlyphSource* font = nullptr;
  Vector2 extents{100, 100};  // size of the layout rectangle
  Vector2 pivot{0.5f, 0.5f};  // where the local origin sits in that rectangle
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
};

struct TextLine {
  int startCharIdx = 0;
  float height = 0;  // line height before line spacing
  float topY = 0;    // local y of the line's top
};

struct TextLayout {
  std::vector<UIVertex> verts;   // 4 per laid-out character
  std::vector<GlyphRef> glyphs;  // per laid-out character; null for empty quads
  std::vector<TextLine> lines;
  Vector2 preferredSize;  // width of the widest line, height of all lines

  int characterCount() const { return static_cast<int>(glyphs.size()); }
};

TextLayout LayoutText(std::u16string_view text, const std::vector<RichChar>& styles,
                      const TextLayoutSettings& settings);

// Six vertices per character (TL, TR, BR, BR, BL, TL) from the four-per-character list.
std::vector<UIVertex> ToTriangleStream(const std::vector<UIVertex>& quads);

}  // namespace engine
