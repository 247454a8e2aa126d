#include <map>

#include "engine/ui/glyph_source.h"

namespace engine {

FontGlyphs* FontGlyphs::For(const std::shared_ptr<Font>& font) {
  if (!font) return nullptr;
  // Keyed by the font's address; an entry whose font was released is replaced when the address is reused.
  static std::map<const Font*, std::pair<std::weak_ptr<Font>, std::unique_ptr<FontGlyphs>>> caches;
  auto& slot = caches[font.get()];
  if (!slot.second || slot.first.lock() != font) {
    std::erase_if(caches, [&](const auto& e) { return e.first != font.get() && e.second.first.expired(); });
    slot.first = font;
    slot.second.reset(new FontGlyphs(font.get()));
  }
  return slot.second.get();
}

const GlyphBitmap& FontGlyphs::Glyph(char32_t cp, int pixelSize, FontStyle style) {
  uint64_t key = (static_cast<uint64_t>(cp) << 26) | (static_cast<uint64_t>(pixelSize & 0xFFFFFF) << 2) |
                 static_cast<uint64_t>(style);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  GlyphBitmap& g = glyphs_[key];
  if (pixelSize <= 0) return g;
  CharacterInfo info;
  g.found = font_->GetCharacterInfo(cp, info, pixelSize, style);
  g.advance = info.advance;
  GlyphRaster raster;
  if (font_->GetGlyphRaster(cp, raster, pixelSize, style)) {
    g.left = raster.left;
    g.top = raster.top;
    g.width = raster.width;
    g.height = raster.height;
    g.coverage = std::move(raster.alpha);
  }
  return g;
}

float FontGlyphs::Ascent(int pixelSize) { return static_cast<float>(font_->ascent(pixelSize)); }
float FontGlyphs::Descent(int pixelSize) { return static_cast<float>(font_->descent(pixelSize)); }
float FontGlyphs::LineHeight(int pixelSize) { return static_cast<float>(font_->lineHeight(pixelSize)); }

}  // namespace engine
