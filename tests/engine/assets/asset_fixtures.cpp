/*
 * Builds textures, PNG data and zip archives in memory and reads whole files, so that tests have
 * known input without stored samples.
 */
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

// A file that cannot be opened gives empty Bytes, not an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes RawZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
  // zip_close gives up the archive's reference to src. The extra one taken here keeps the buffer
  // alive for reading back the finished zip, and zip_source_free below releases it.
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
