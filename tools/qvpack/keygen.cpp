/*
 * Creates a signing key pair on disk as two new PEM files. RunKeygen refuses if either name is
 * taken, generates the pair in memory, then writes the private half before the public one through
 * WriteNew.
 */
#include "tools/qvpack/keygen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "assets/update_signature.h"
#include "engine/io/file_util.h"

namespace qvpack {

namespace {

// O_EXCL: a key already there is never replaced, and the private key is never readable by others.
bool WriteNew(const std::filesystem::path& file, const std::string& text, mode_t mode, std::string& error) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return (error = "cannot create " + file.string() + ": " + std::strerror(errno)), false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  // Saved at once, because close and remove may overwrite errno before the message is built.
  int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    std::remove(file.c_str());
    error = "cannot write " + file.string() + ": " + std::strerror(err);
  }
  return ok;
}

}  // namespace

bool RunKeygen(const std::filesystem::path& out, std::string& error) {
  std::filesystem::path pub = out;
  pub += ".pub";
  for (const auto& f : {out, pub})
    if (engine::FileExists(f)) return (error = f.string() + " exists already; nothing was written"), false;
  std::optional<SigningKeyPair> keys = GenerateSigningKeyPair(&error);
  if (!keys) return false;
  if (!WriteNew(out, keys->privatePem, 0600, error)) return false;
  if (!WriteNew(pub, keys->publicPem, 0644, error)) {
    // A private key without its public half would also make the next run refuse, so it is removed.
    std::remove(out.c_str());
    return false;
  }
  return true;
}

}  // namespace qvpack
