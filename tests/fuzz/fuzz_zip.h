// A zip in memory with exactly the given entries, stored, with no checks: the containers the harnesses
// hand to the readers (packages, bundles whose index the writer would never write).
#pragma once
#include <zip.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvfuzz {

inline std::vector<uint8_t> ZipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
  for (const auto& [name, data] : entries) {
    zip_source_t* entry = zip_source_buffer(z, data.data(), data.size(), 0);
    zip_int64_t at = zip_file_add(z, name.c_str(), entry, ZIP_FL_OVERWRITE);
    if (at < 0) {
      zip_source_free(entry);  // a refused name (say, empty) leaves its source to the caller
      continue;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
  }
  if (zip_close(z) != 0) zip_discard(z);
  std::vector<uint8_t> out;
  if (zip_source_open(src) == 0) {
    zip_source_seek(src, 0, SEEK_END);
    out.resize(static_cast<size_t>(zip_source_tell(src)));
    zip_source_seek(src, 0, SEEK_SET);
    zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
  }
  zip_source_free(src);
  zip_error_fini(&ze);
  return out;
}

}  // namespace qvfuzz
