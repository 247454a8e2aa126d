#include <algorithm>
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

size_t FontGlyphs::CostOf(const GlyphBitmap& g) { return sizeof(Entry) + sizeof(GlyphBitmap) + g.coverage.size(); }

GlyphRef FontGlyphs::Rasterise(char32_t cp, int pixelSize, FontStyle style) const {
  auto g = std::make_shared<GlyphBitmap>();
  if (pixelSize <= 0) return g;
  CharacterInfo info;
  g->found = font_->GetCharacterInfo(cp, info, pixelSize, style);
  g->advance = info.advance;
  GlyphRaster raster;
  if (font_->GetGlyphRaster(cp, raster, pixelSize, style)) {
    g->left = raster.left;
    g->top = raster.top;
    g->width = raster.width;
    g->height = raster.height;
    g->coverage = std::move(raster.alpha);
  }
  return g;
}

GlyphRef FontGlyphs::Glyph(char32_t cp, int pixelSize, FontStyle style) {
  // The font clamps its rasters; clamping here too keeps every larger request on one entry.
  pixelSize = std::clamp(pixelSize, 0, Font::kMaxPixelSize);
  uint64_t key =
      (static_cast<uint64_t>(cp) << 26) | (static_cast<uint64_t>(pixelSize) << 2) | static_cast<uint64_t>(style);
  if (auto it = index_.find(key); it != index_.end()) {
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->second;
  }
  GlyphRef g = Rasterise(cp, pixelSize, style);
  recent_.emplace_front(key, g);
  index_.emplace(key, recent_.begin());
  bytes_ += CostOf(*g);
  // The newest entry stays even when it alone exceeds the budget: the caller is about to draw it.
  while (bytes_ > budget_ && recent_.size() > 1) {
    bytes_ -= CostOf(*recent_.back().second);
    index_.erase(recent_.back().first);
    recent_.pop_back();
  }
  return g;
}

float FontGlyphs::Ascent(int pixelSize) { return static_cast<float>(font_->ascent(pixelSize)); }
float FontGlyphs::Descent(int pixelSize) { return static_cast<float>(font_->descent(pixelSize)); }
float FontGlyphs::LineHeight(int pixelSize) { return static_cast<float>(font_->lineHeight(pixelSize)); }

}  // namespace engine
