/*
 * Mounts a size-limited tmpfs in the constructor and detaches it in the destructor, keeping the
 * reason for a refusal as text instead of throwing.
 */
#include "tests/support/scoped_tmpfs.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv_test {

ScopedTmpfs::ScopedTmpfs(const std::filesystem::path& mountPoint, int64_t bytes) : point_(mountPoint) {
  if (::geteuid() != 0) {
    why_ = "mounting a small tmpfs needs root; run the tests as root to check a full disk";
    return;
  }
  // The error code only keeps this call from throwing; without the folder the mount below fails
  // and sets why_.
  std::error_code ec;
  std::filesystem::create_directories(point_, ec);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", point_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = "cannot mount a tmpfs on " + point_.string() + ": " + std::strerror(errno) +
           " (a container without CAP_SYS_ADMIN refuses it)";
    return;
  }
  mounted_ = true;
}

ScopedTmpfs::~ScopedTmpfs() {
  if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
}

int64_t ScopedTmpfs::FreeBytes() const {
  struct statvfs s {};
  if (::statvfs(point_.c_str(), &s) != 0) return -1;
  // f_bavail counts units of f_frsize bytes: 64 units of 4096 give 262144.
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

}  // namespace qv_test
