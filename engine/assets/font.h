// Font: a TrueType/OpenType face (FreeType) with glyph metrics and alpha rasters at any pixel size.
//
// Sizes are in pixels (points at 72 dpi); size 0 means the font's own fontSize(). Styles the face lacks
// are synthesised: bold by emboldening the outline, italic by slanting it. Glyph metrics are cached per
// (character, size, style); RequestCharactersInTexture fills the cache for a text, and GetCharacterInfo
// answers from it, computing a missing entry on demand. Characters are UTF-16 code units as the text
// layout sees them; a lone surrogate has no glyph. Main thread only (one FreeType library per font).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/assets/asset.h"

namespace engine {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

struct CharacterInfo {
  int index = 0;  // the character
  int size = 0;
  FontStyle style = FontStyle::Normal;
  float advance = 0;  // horizontal pen advance in pixels
  // Glyph box relative to the pen position on the baseline, y up, in pixels.
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  int glyphWidth() const { return maxX - minX; }
  int glyphHeight() const { return maxY - minY; }
};

// 8-bit coverage, rows from the top; (left, top) is the top-left corner relative to the pen, y up.
struct GlyphRaster {
  int width = 0, height = 0;
  int left = 0, top = 0;
  Bytes alpha;
};

class Font : public Asset {
 public:
  static constexpr const char* kTypeName = "Font";
  static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  static constexpr int kDefaultSize = 16;
  // Larger sizes are served at this one: a raster of it is already about 4 MB.
  static constexpr int kMaxPixelSize = 2048;

  // None (with `error` set when given) when the bytes hold no face FreeType can read.
  static std::shared_ptr<Font> FromBytes(std::string name, Bytes bytes, std::string* error = nullptr,
                                         int faceIndex = 0);
  // The file is mapped, not read, and once per process: later fonts from the same unchanged file share
  // the mapping.
  static std::shared_ptr<Font> FromFile(const std::string& path, std::string* error = nullptr);
  // A system font by file stem ("DejaVuSans") or family name ("WenQuanYi Micro Hei"), or a path.
  static std::shared_ptr<Font> CreateDynamicFontFromOSFont(const std::string& fontName, int size);
  // The engine's default font (covers Chinese); shared, loaded on first use; none when not installed.
  static std::shared_ptr<Font> GetDefault();

  ~Font() override;
  // A new font over the same face bytes with its own cache (a "copy" handed to one user).
  std::shared_ptr<Font> Clone() const;

  const char* typeName() const override { return kTypeName; }
  int fontSize() const { return font_size_; }
  void set_fontSize(int size) { font_size_ = size > 0 ? size : kDefaultSize; }
  std::string familyName() const;
  bool HasCharacter(char32_t ch) const;
  // Face metrics at `size`, in pixels.
  int ascent(int size = 0) const;
  int descent(int size = 0) const;  // below the baseline, positive
  int lineHeight(int size = 0) const;

  void RequestCharactersInTexture(std::u16string_view text, int size = 0, FontStyle style = FontStyle::Normal);
  void RequestCharactersInTexture(std::string_view utf8, int size = 0, FontStyle style = FontStyle::Normal);
  // False when the face has no glyph for `ch`.
  bool GetCharacterInfo(char32_t ch, CharacterInfo& info, int size = 0, FontStyle style = FontStyle::Normal);
  // Renders the glyph for a software renderer; false when the face has no glyph for `ch`.
  bool GetGlyphRaster(char32_t ch, GlyphRaster& out, int size = 0, FontStyle style = FontStyle::Normal) const;

  // UTF-8 to UTF-16 (engine/core/utf8.h: each invalid byte becomes U+FFFD); what the text layout counts
  // as characters.
  static std::u16string ToUtf16(std::string_view utf8);

 private:
  struct Face;
  struct FaceData;
  Font(std::string name, std::unique_ptr<Face> face);
  static std::shared_ptr<Font> Open(std::string name, std::shared_ptr<const FaceData> data, int faceIndex,
                                    std::string* error);
  // Loads the glyph outline at size/style into the face's slot; false without a glyph.
  bool LoadGlyph(char32_t ch, int size, FontStyle style) const;

  std::unique_ptr<Face> face_;
  int font_size_ = kDefaultSize;
  std::unordered_map<uint64_t, CharacterInfo> cache_;
};

}  // namespace engine
