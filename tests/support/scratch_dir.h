// ScratchDir: a fresh folder below the system temp dir, removed with everything in it when the object
// goes. mkdtemp makes it unique per instance, so parallel test runs and builds never share one; the
// prefix names the test that left a folder behind after a crash.
//
//   qv_test::ScratchDir dir{"qv_prefs"};     // /tmp/qv_prefs_Ab12Cd
//   dir.Write("sub/a.txt", "hello");         // makes sub/ on the way
//   Open(dir.File("sub/a.txt"));
//
// Construction and Write throw std::runtime_error naming what failed (the test then fails with it).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv_test {

class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "qv_test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }
  std::string File(const std::filesystem::path& rel) const { return (path_ / rel).string(); }
  void Write(const std::filesystem::path& rel, const std::vector<uint8_t>& bytes) const;
  void Write(const std::filesystem::path& rel, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace qv_test
