// GlyphSource: what text layout and the software renderer need from a font at a pixel size: vertical
// metrics, and per character the advance, the bitmap box and the 8-bit coverage raster.
//
// FontGlyphs serves them from a Font asset and keeps the rasters it made, so a frame that redraws the
// same text rasterises nothing. Sizes above Font::kMaxPixelSize are rasterised at that size and share
// its entries. The cache holds at most a byte budget (rasters plus a fixed cost per entry) and drops the
// least recently used glyphs beyond it; a glyph handed out stays valid for as long as its holder keeps
// it (a laid-out text does). One per font, shared by every text using it (For). Main thread only, like
// the Font.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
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

using GlyphRef = std::shared_ptr<const GlyphBitmap>;

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Never null.
  virtual GlyphRef Glyph(char32_t cp, int pixelSize, FontStyle style) = 0;
  virtual float Ascent(int pixelSize) = 0;      // baseline to the top of a line
  virtual float Descent(int pixelSize) = 0;     // baseline to the bottom of a line, positive
  virtual float LineHeight(int pixelSize) = 0;  // baseline to baseline at line spacing 1
};

class FontGlyphs : public GlyphSource {
 public:
  // Room for the glyphs of many screens of text, or about fifteen rasters at the largest size.
  static constexpr size_t kDefaultByteBudget = size_t{64} << 20;

  // Keeps `font` alive for the cache's lifetime.
  explicit FontGlyphs(std::shared_ptr<Font> font, size_t byteBudget = kDefaultByteBudget)
      : owned_(std::move(font)), font_(owned_.get()), budget_(byteBudget) {}
  // The shared glyph cache of `font`; it does not keep the font alive and is replaced once the font is
  // gone. Null for a null font.
  static FontGlyphs* For(const std::shared_ptr<Font>& font);

  GlyphRef Glyph(char32_t cp, int pixelSize, FontStyle style) override;
  float Ascent(int pixelSize) override;
  float Descent(int pixelSize) override;
  float LineHeight(int pixelSize) override;

  size_t cachedGlyphs() const { return index_.size(); }
  size_t cachedBytes() const { return bytes_; }  // what the budget is measured in

 private:
  using Entry = std::pair<uint64_t, GlyphRef>;
  explicit FontGlyphs(Font* font) : font_(font), budget_(kDefaultByteBudget) {}
  GlyphRef Rasterise(char32_t cp, int pixelSize, FontStyle style) const;
  static size_t CostOf(const GlyphBitmap& g);

  std::shared_ptr<Font> owned_;
  Font* font_;
  size_t budget_;
  size_t bytes_ = 0;
  std::list<Entry> recent_;  // most recently used first
  std::unordered_map<uint64_t, std::list<Entry>::iterator> index_;
};

}  // namespace engine
