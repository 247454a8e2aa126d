// Rich-text markup of the text widget: <b>, <i>, <size=N>, <color=#RRGGBB[AA] | name> with their
// closing tags, and the self-closing placeholder <quad ... size=S width=W ... />. A size above
// Font::kMaxPixelSize is that size; one that is not a positive number leaves the tag as text.
//
// Parsing gives every UTF-16 code unit of the source its own entry, tag characters included, since
// the layout emits a quad per code unit. A closing tag counts only while its kind is open; anything
// that is not a well-formed tag stays ordinary text.
#pragma once
#include <string_view>
#include <vector>

#include "engine/assets/font.h"
#include "engine/math/color.h"

namespace engine {

struct RichChar {
  bool isTag = false;       // part of a markup tag: laid out as a zero-size quad
  bool isQuadHead = false;  // first character of a <quad/> tag: carries the placeholder
  float quadHeight = 0;     // placeholder height (the tag's size)
  float quadWidth = 0;      // placeholder width (size times the width factor)
  int size = 0;             // font size in effect
  bool bold = false;
  bool italic = false;
  Color color;
};

// Styles for each code unit of `text`, starting from the widget's own size, style and colour.
std::vector<RichChar> ParseRichText(std::u16string_view text, int size, FontStyle style, Color color);
// The same entries with no markup recognised (rich text switched off).
std::vector<RichChar> PlainStyles(std::u16string_view text, int size, FontStyle style, Color color);
// Reads "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "blue", ...); false when it is neither.
bool ParseColorValue(std::string_view value, Color& out);

}  // namespace engine
