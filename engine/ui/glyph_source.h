// GlyphSource: what text layout and the software renderer need from a font at a pixel size: vertical
// metrics, and per character the advance, the bitmap box and the 8-bit coverage raster.
//
// FontGlyphs serves them from a Font asset and keeps every raster it made, so a frame that redraws
// the same text rasterises nothing; references it returns stay valid for its lifetime. One per font,
// shared by every text using it (For). Main thread only, like the Font.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/assets/font.h"

namespace engine {

struct GlyphBitmap {
  float advance = 0;  // pen advance in pixels
  int left = 0;       // bitmap's left edge from the pen
  int top = 0;        // bitmap's top edge above the baseline
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, row 0 at the top
  bool found = false;             // the face has a glyph for the character
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  virtual const GlyphBitmap& Glyph(char32_t cp, int pixelSize, FontStyle style) = 0;
  virtual float Ascent(int pixelSize) = 0;      // baseline to the top of a line
  virtual float Descent(int pixelSize) = 0;     // baseline to the bottom of a line, positive
  virtual float LineHeight(int pixelSize) = 0;  // baseline to baseline at line spacing 1
};

class FontGlyphs : public GlyphSource {
 public:
  // Keeps `font` alive for the cache's lifetime.
  explicit FontGlyphs(std::shared_ptr<Font> font) : owned_(std::move(font)), font_(owned_.get()) {}
  // The shared glyph cache of `font`; it does not keep the font alive and is replaced once the font is
  // gone. Null for a null font.
  static FontGlyphs* For(const std::shared_ptr<Font>& font);

  const GlyphBitmap& Glyph(char32_t cp, int pixelSize, FontStyle style) override;
  float Ascent(int pixelSize) override;
  float Descent(int pixelSize) override;
  float LineHeight(int pixelSize) override;

 private:
  explicit FontGlyphs(Font* font) : font_(font) {}
  std::shared_ptr<Font> owned_;
  Font* font_;
  std::unordered_map<uint64_t, GlyphBitmap> glyphs_;
};

}  // namespace engine
