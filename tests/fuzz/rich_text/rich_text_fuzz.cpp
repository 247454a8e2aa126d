// Rich-text markup from scripts and server strings, through the text layout with the real font.
// Byte 0 picks the layout settings, byte 1 how the text is read (UTF-8, or raw UTF-16 units so lone
// surrogates come through); the rest is the text.
#include <memory>
#include <string>

#include "engine/assets/font.h"
#include "engine/ui/glyph_source.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/utf16.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::u16string TextOf(uint8_t mode, const uint8_t* p, size_t n) {
  if (mode % 2 == 0) return engine::utf16::FromUtf8(qvfuzz::AsText(p, n));
  std::u16string u;
  for (size_t i = 0; i + 1 < n; i += 2) u.push_back(static_cast<char16_t>(p[i] | p[i + 1] << 8));
  return u;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::shared_ptr<engine::Font> font = engine::Font::GetDefault();
  if (size < 2 || !font) return 0;
  const uint8_t settings = data[0];
  const std::u16string text = TextOf(data[1], data + 2, size - 2);
  const bool rich = (data[1] & 2) == 0;
  const int fontSize = 8 + (settings >> 4);
  const std::vector<engine::RichChar> styles =
      rich ? engine::ParseRichText(text, fontSize, engine::FontStyle::Normal, engine::Color::white())
           : engine::PlainStyles(text, fontSize, engine::FontStyle::Normal, engine::Color::white());
  qvfuzz::Check(styles.size() == text.size(), "one style per code unit");

  // A cache per input: the shared one would carry glyphs from input to input.
  engine::FontGlyphs glyphs(font);
  engine::TextLayoutSettings s;
  s.font = &glyphs;
  s.extents = {static_cast<float>(40 + (settings & 3) * 60), static_cast<float>(20 + (settings >> 2 & 3) * 40)};
  s.alignment = static_cast<engine::TextAnchor>(settings % 9);
  s.horizontalOverflow = (settings & 0x40) ? engine::HorizontalWrapMode::Overflow : engine::HorizontalWrapMode::Wrap;
  s.verticalOverflow = (settings & 0x80) ? engine::VerticalWrapMode::Overflow : engine::VerticalWrapMode::Truncate;
  const engine::TextLayout layout = engine::LayoutText(text, styles, s);
  qvfuzz::Check(layout.verts.size() == 4 * layout.glyphs.size(), "four vertices per character");
  qvfuzz::Check(layout.glyphs.size() <= text.size(), "no more characters than code units");
  if (s.verticalOverflow == engine::VerticalWrapMode::Overflow)
    qvfuzz::Check(layout.glyphs.size() == text.size(), "nothing is cut without truncation");
  qvfuzz::Check(engine::ToTriangleStream(layout.verts).size() == 6 * layout.glyphs.size(), "six per character");
  return 0;
}
