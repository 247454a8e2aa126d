#include "tests/engine/assets/asset_fixtures.h"

#include <zip.h>

#include <fstream>
#include <iterator>

namespace assets_test {

std::shared_ptr<engine::Texture2D> GradientTexture(int w, int h) {
  auto t = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
  std::vector<engine::Color32> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back({uint8_t(x * 16), uint8_t(y * 16), 100, 200});
  t->SetPixels32(px);
  return t;
}

Bytes GradientPng(int w, int h) { return GradientTexture(w, h)->EncodeToPNG(); }

Bytes MakeWav(int frames, int channels, int rate) {
  Bytes out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (; *t; ++t) out.push_back(uint8_t(*t));
  };
  const uint32_t data_size = uint32_t(frames) * channels * 2;
  tag("RIFF");
  u32(36 + data_size);
  tag("WAVEfmt ");
  u32(16);
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  u32(uint32_t(rate) * channels * 2);
  u16(uint16_t(channels * 2));
  u16(16);
  tag("data");
  u32(data_size);
  for (int i = 0; i < frames * channels; ++i) u16(uint16_t(int16_t((i % 200) * 100 - 10000)));
  return out;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes RawZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
  zip_source_keep(src);
  for (const auto& [name, data] : entries)
    zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0), 0);
  zip_close(z);
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  Bytes out(static_cast<size_t>(zip_source_tell(src)));
  zip_source_seek(src, 0, SEEK_SET);
  zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&ze);
  return out;
}

}  // namespace assets_test
