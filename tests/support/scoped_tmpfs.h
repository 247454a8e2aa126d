// ScopedTmpfs: a small tmpfs mounted on an existing folder for the object's lifetime, so a test can run
// the client against a disk that is too small or fills up. Mounting needs root (CAP_SYS_ADMIN); where
// it is refused, ok() is false and why() says so: the tests skip then, also under CI=true, because a
// non-root run is a legitimate way to run them, not a broken install.
//
//   qv_test::ScopedTmpfs disk(dir / "persist", 256 * 1024);
//   if (!disk.ok()) GTEST_SKIP() << disk.why();
//
// The destructor unmounts lazily (MNT_DETACH), so a file still open elsewhere never keeps it busy.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace qv_test {

class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::filesystem::path& mountPoint, int64_t bytes);
  ~ScopedTmpfs();
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  // Bytes an unprivileged writer can still use.
  int64_t FreeBytes() const;

 private:
  std::filesystem::path point_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace qv_test
