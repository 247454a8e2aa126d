/*
 * Makes a unique folder with mkdtemp, writes files below it and deletes the whole tree on
 * destruction.
 */
#include "tests/support/scratch_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace qv_test {

ScratchDir::ScratchDir(std::string_view prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so tmpl is a real path only once it succeeds.
  if (!::mkdtemp(tmpl.data()))
    throw std::runtime_error("cannot make a scratch folder " + tmpl + ": " + std::strerror(errno));
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::Write(const std::filesystem::path& rel, std::string_view text) const {
  const auto p = path_ / rel;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void ScratchDir::Write(const std::filesystem::path& rel, const std::vector<uint8_t>& bytes) const {
  Write(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace qv_test
