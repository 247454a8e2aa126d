/*
 * Keeps an image as tightly packed pixels, bottom row first, converts it from and to PNG and JPEG,
 * and can hold a chain of smaller mip levels. Image files start with the top row, so loading and
 * both encoders reverse the row order. Read and Write translate between the packed formats and
 * Color32 without bounds checks, which are left to their callers. Changing pixels does not refresh
 * the mip levels; they show the old picture until Apply(true) rebuilds them from level 0.
 */
#include "engine/assets/texture2d.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace engine {

int BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::Alpha8: return 1;
    case TextureFormat::RGB24: return 3;
    case TextureFormat::RGBA32: return 4;
  }
  return 4;
}

const char* TextureFormatName(TextureFormat format) {
  switch (format) {
    case TextureFormat::Alpha8: return "Alpha8";
    case TextureFormat::RGB24: return "RGB24";
    case TextureFormat::RGBA32: return "RGBA32";
  }
  return "?";
}

// Counts the full size and each halving of the longer side down to 1: 256 by 64 gives 9 levels, 5
// by 3 gives 3 (5, 2, 1). An empty texture counts as 1.
int Texture2D::MipCount(int width, int height) {
  int n = 1;
  for (int s = std::max(width, height); s > 1; s /= 2) ++n;
  return n;
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : format_(format), mip_chain_(mipChain) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Negative sizes have become 0 by now. The cast makes the whole product size_t, so large
  // textures do not overflow int. Zeroed bytes mean transparent black in RGBA32 and plain black in
  // RGB24.
  Bytes px(static_cast<size_t>(width) * height * BytesPerPixel(format), 0);
  Reset(width, height, format, std::move(px));
}

// Replaces size, format and pixels together. The pixel count is not checked, so callers must pass
// exactly width * height * bytes per pixel. Old mip levels belong to the old size and are dropped
// even when no chain is rebuilt.
void Texture2D::Reset(int width, int height, TextureFormat format, Bytes pixels) {
  width_ = width;
  height_ = height;
  format_ = format;
  pixels_ = std::move(pixels);
  mips_.clear();
  if (mip_chain_) Apply(true);
}

// The texture changes only in the final Reset, so a failed load leaves the old picture intact.
bool Texture2D::LoadImage(const Bytes& data, std::string* error) {
  int w = 0, h = 0, channels = 0;
  // stb takes the length as an int, which sets the upper limit.
  if (data.empty() || data.size() > static_cast<size_t>(INT32_MAX)) {
    if (error) *error = "empty or oversized image data";
    return false;
  }
  if (!stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels)) {
    if (error) *error = std::string("not a PNG or JPEG image: ") + stbi_failure_reason();
    return false;
  }
  // Two and four channels include alpha and load as RGBA32. Grey (1) and colour (3) load as RGB24,
  // with grey repeated into all three channels.
  const int want = (channels == 2 || channels == 4) ? 4 : 3;
  stbi_uc* px = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, want);
  if (!px) {
    if (error) *error = std::string("broken image data: ") + stbi_failure_reason();
    return false;
  }
  const size_t row = static_cast<size_t>(w) * want;
  Bytes flipped(row * h);
  // With three rows, file row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
  for (int y = 0; y < h; ++y) std::memcpy(&flipped[row * (h - 1 - y)], px + row * y, row);
  stbi_image_free(px);
  Reset(w, h, want == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24, std::move(flipped));
  return true;
}

namespace {

// The stb writers may call this many times for one image, so it appends to the Bytes behind ctx
// and never overwrites.
void AppendBytes(void* ctx, void* data, int size) {
  auto* out = static_cast<Bytes*>(ctx);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

// stb writes top-down; a bottom-up copy is flipped through a negative stride.
Bytes Texture2D::EncodeToPNG() const {
  Bytes out;
  if (width_ == 0 || height_ == 0) return out;
  const int comp = BytesPerPixel(format_);
  const int stride = width_ * comp;
  // Starts at the picture's top row, which is last in memory. For a 2 by 3 RGB24 texture the
  // stride is 6, and the writer reads from bytes 12, 6 and 0.
  const uint8_t* last_row = pixels_.data() + static_cast<size_t>(stride) * (height_ - 1);
  stbi_write_png_to_func(AppendBytes, &out, width_, height_, comp, last_row, -stride);
  return out;
}

Bytes Texture2D::EncodeToJPG(int quality) const {
  Bytes out;
  if (width_ == 0 || height_ == 0) return out;
  const int comp = BytesPerPixel(format_);
  const size_t stride = static_cast<size_t>(width_) * comp;
  // The JPEG writer has no stride parameter, so the rows are really copied in reverse order.
  Bytes top_down(pixels_.size());
  for (int y = 0; y < height_; ++y) std::memcpy(&top_down[stride * (height_ - 1 - y)], &pixels_[stride * y], stride);
  stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, comp, top_down.data(), std::clamp(quality, 1, 100));
  return out;
}

Color32 Texture2D::Read(int x, int y) const {
  // At width 4 in RGB24, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * BytesPerPixel(format_)];
  switch (format_) {
    case TextureFormat::Alpha8: return {255, 255, 255, p[0]};
    case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
    case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
  }
  return {};
}

// Channels the format lacks are dropped: Alpha8 keeps only alpha and RGB24 loses it. Read fills
// them in as 255, so a written colour may not come back the same.
void Texture2D::Write(int x, int y, Color32 c) {
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * BytesPerPixel(format_)];
  switch (format_) {
    case TextureFormat::Alpha8: p[0] = c.a; break;
    case TextureFormat::RGB24: p[0] = c.r, p[1] = c.g, p[2] = c.b; break;
    case TextureFormat::RGBA32: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; break;
  }
}

// Outside coordinates read the nearest edge pixel, so x = -1 gives column 0, whereas SetPixel
// ignores them.
Color Texture2D::GetPixel(int x, int y) const {
  if (width_ == 0 || height_ == 0) return Color::clear();
  return Color::FromColor32(Read(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1)));
}

void Texture2D::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Write(x, y, c.ToColor32());
}

std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> out;
  out.reserve(static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.push_back(Read(x, y));
  return out;
}

bool Texture2D::LoadRawTextureData(const uint8_t* data, size_t size) {
  if (size != pixels_.size()) return false;
  std::copy(data, data + size, pixels_.begin());
  return true;
}

// Exchanges buffers without copying, leaving the previous pixels in data. On a size mismatch both
// sides stay as they were.
bool Texture2D::SwapRawTextureData(Bytes& data) {
  if (data.size() != pixels_.size()) return false;
  pixels_.swap(data);
  return true;
}

bool Texture2D::SetPixels32(const std::vector<Color32>& colors) {
  if (colors.size() != static_cast<size_t>(width_) * height_) return false;
  size_t i = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) Write(x, y, colors[i++]);
  return true;
}

namespace {

// Averages each 2 by 2 block into one pixel, rounding down: 10, 20, 30 and 41 give 25. Clamping
// the source counts the single row or column twice once a side is down to 1. With an odd width of
// 5 the result is 2 wide and the last column does not contribute.
std::vector<Color32> HalveLevel(const std::vector<Color32>& src, int w, int h) {
  const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
  std::vector<Color32> dst(static_cast<size_t>(nw) * nh);
  for (int y = 0; y < nh; ++y) {
    for (int x = 0; x < nw; ++x) {
      int sum[4] = {0, 0, 0, 0}, n = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int sx = std::min(x * 2 + dx, w - 1), sy = std::min(y * 2 + dy, h - 1);
          const Color32 c = src[static_cast<size_t>(sy) * w + sx];
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a, ++n;
        }
      }
      dst[static_cast<size_t>(y) * nw + x] = {static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                                              static_cast<uint8_t>(sum[2] / n), static_cast<uint8_t>(sum[3] / n)};
    }
  }
  return dst;
}

}  // namespace

void Texture2D::Apply(bool updateMipmaps) {
  if (!updateMipmaps || !mip_chain_) return;
  mips_.clear();
  std::vector<Color32> level = GetPixels32();
  int w = width_, h = height_;
  for (int i = 1; i < mipmapCount(); ++i) {
    // Each level is made from the one before, so w and h must still hold that level's size here
    // and are halved only afterwards.
    level = HalveLevel(level, w, h);
    w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    mips_.push_back(level);
  }
}

std::vector<Color32> Texture2D::GetMipPixels32(int level) const {
  if (level == 0) return GetPixels32();
  // Level 0 is not stored in mips_, so level n sits at index n - 1 and the highest valid level
  // equals mips_.size().
  if (level < 0 || static_cast<size_t>(level) > mips_.size()) return {};
  return mips_[level - 1];
}

}  // namespace engine
