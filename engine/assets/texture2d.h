// Texture2D: a CPU-side picture the software renderer and UI draw from.
//
// Pixels are kept row by row from the bottom row up (y = 0 is the bottom), as the engine's texture
// coordinates expect; decoding and encoding flip to and from the top-down order of PNG/JPEG files.
// SetPixel/SetPixels32 change the pixels at once; Apply rebuilds the mip levels. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/color.h"

namespace engine {

enum class TextureFormat { Alpha8, RGB24, RGBA32 };
// How scene renderers sample the texture; the UI always samples exact texels.
enum class FilterMode { Point = 0, Bilinear = 1 };

int BytesPerPixel(TextureFormat format);
const char* TextureFormatName(TextureFormat format);

class Texture2D : public Asset {
 public:
  static constexpr const char* kTypeName = "Texture2D";

  // A texture of the given size, every pixel transparent black (opaque black for RGB24).
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);

  const char* typeName() const override { return kTypeName; }
  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  // 1 without mip levels, otherwise down to 1x1.
  int mipmapCount() const { return mip_chain_ ? MipCount(width_, height_) : 1; }

  // Decodes a PNG or JPEG and takes its size and format (RGBA32 with alpha, else RGB24). On failure the
  // texture is unchanged, false is returned and `error` (when given) says why.
  bool LoadImage(const Bytes& data, std::string* error = nullptr);
  Bytes EncodeToPNG() const;
  Bytes EncodeToJPG(int quality = 75) const;

  // Coordinates outside the texture are clamped to its edge.
  Color GetPixel(int x, int y) const;
  // Coordinates outside the texture are ignored.
  void SetPixel(int x, int y, Color c);
  std::vector<Color32> GetPixels32() const;
  // Needs exactly width * height colours; returns false (texture unchanged) otherwise.
  bool SetPixels32(const std::vector<Color32>& colors);
  // Replaces level 0 with `size` raw bytes (bottom row first, the texture's format); false (texture
  // unchanged) unless the size is exactly width * height * BytesPerPixel. Like SetPixels32, Apply rebuilds mips.
  bool LoadRawTextureData(const uint8_t* data, size_t size);
  // As LoadRawTextureData without a copy: level 0 and `data` trade places (a stream of pictures hands
  // its buffers round).
  bool SwapRawTextureData(Bytes& data);
  // Rebuilds the mip levels from level 0 (box filter).
  void Apply(bool updateMipmaps = true);

  // Raw level-0 bytes, bottom row first, BytesPerPixel(format) per pixel.
  const Bytes& rawData() const { return pixels_; }
  // Level `level` as colours (level 0 = the texture itself); empty when the level does not exist.
  std::vector<Color32> GetMipPixels32(int level) const;

  static int MipCount(int width, int height);

  FilterMode filterMode = FilterMode::Bilinear;

 protected:
  // Level 0 for writers that draw into the texture in place (render targets, which keep no mips).
  Bytes& pixelsForWriting() { return pixels_; }

 private:
  Color32 Read(int x, int y) const;
  void Write(int x, int y, Color32 c);
  void Reset(int width, int height, TextureFormat format, Bytes pixels);

  int width_ = 0, height_ = 0;
  TextureFormat format_;
  bool mip_chain_;
  Bytes pixels_;
  std::vector<std::vector<Color32>> mips_;  // levels 1.., rebuilt by Apply
};

}  // namespace engine
