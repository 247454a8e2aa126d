/*
 * Wraps POSIX descriptors and std::filesystem in functions that return a result or an error text.
 * Reads go through OpenForReading and ReadChunks, which hands each block to a callback, so
 * loading, comparing and copying share one loop. WriteAtomic and CopyFile supply the content to
 * ReplaceAtomically, which owns the temporary file and the rename. MoveAside and WriteAside first
 * claim a free name through ClaimAsideName, and SameCopyAside walks the same sequence of names.
 * Helpers that report through errno need it read before another call can change it.
 */
#include "engine/io/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

fs::path Native(const fs::path& path) { return fs::path(NormalizePath(path.string())); }

std::string Why(std::string_view what, const fs::path& path, const std::string& reason) {
  return std::string(what) + " '" + NormalizePath(path.string()) + "': " + reason;
}

std::string Why(std::string_view what, const fs::path& path, int err) { return Why(what, path, std::strerror(err)); }

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  // Takes ownership of the descriptor. A negative value, from a failed open, is allowed and is not
  // closed.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the error a deferred write may only show here.
  int Close() {
    int rc = ::close(fd_);
    // Marks the descriptor as gone, so the destructor does not close the number again after it may
    // have been given to another file.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

int OpenForReading(const fs::path& path, std::string& error) {
  std::error_code ec;
  // On POSIX, opening a directory read-only can succeed and fail only at the first read, so it is
  // turned down here with a clear reason.
  if (fs::is_directory(path, ec)) {
    error = Why("cannot read", path, EISDIR);
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) error = Why("cannot open", path, errno);
  return fd;
}

// Loops because write may take only part of the data. On a failed write errno is left as set, and
// callers build their message from it.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads the whole descriptor; returns the errno of a failed read, or 0.
template <class Sink>
int ReadChunks(int fd, Sink&& sink) {
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    // A callback that returns false stops the loop. Its errno is passed on, so CopyFile can report
    // a failed write; EIO stands in when errno is 0, because 0 would mean success.
    if (!sink(buf, static_cast<size_t>(n))) return errno ? errno : EIO;
  }
}

template <class Container>
IoResult<Container> ReadWhole(const fs::path& raw) {
  fs::path path = Native(raw);
  std::string error;
  Fd fd(OpenForReading(path, error));
  if (fd.get() < 0) return IoResult<Container>::Fail(error);
  Container out;
  int err = ReadChunks(fd.get(), [&](const char* data, size_t n) {
    out.insert(out.end(), data, data + n);
    return true;
  });
  if (err != 0) return IoResult<Container>::Fail(Why("cannot read", path, err));
  return out;
}

// The temporary file sits in the target's own directory, so the rename stays within one file
// system. The process id and counter keep concurrent writers apart: for "a/b.txt", process 42 and
// counter 0 the path is "a/.b.txt.tmp42_0".
fs::path TempPathFor(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  std::string name = "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                     std::to_string(counter.fetch_add(1));
  return target.parent_path() / name;
}

// Writes a temporary file beside `target` through `fill`, flushes it and renames it over the target.
// `fill` returns an error text, empty on success. Any failure removes the temporary file.
IoStatus ReplaceAtomically(const fs::path& target, const std::function<std::string(int fd)>& fill,
                           Durability durability = Durability::Flushed) {
  // A path such as "dir/" has an empty file name and so names nothing to replace.
  if (target.filename().empty()) return IoStatus::Fail(Why("cannot write", target, "not a file name"));
  fs::path temp = TempPathFor(target);
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return IoStatus::Fail(Why("cannot create a temporary file for", target, errno));
  std::string error = fill(fd.get());
  // The flush has to come before the rename; otherwise, after a crash, the new name could point at
  // data that never reached the disk.
  if (error.empty() && durability == Durability::Flushed && ::fsync(fd.get()) != 0)
    error = Why("cannot flush", target, errno);
  // Close comes first in the condition, so it runs even after an earlier failure, while the first
  // error text is kept.
  if (fd.Close() != 0 && error.empty()) error = Why("cannot write", target, errno);
  std::error_code ec;
  if (error.empty()) {
    fs::rename(temp, target, ec);
    if (ec) error = Why("cannot replace", target, ec.message());
  }
  if (!error.empty()) {
    // The error text is already built, so reusing ec here loses nothing.
    fs::remove(temp, ec);
    return IoStatus::Fail(error);
  }
  return {};
}

// Creates and opens the first free aside name for `path`; the open file is the claim on the name.
int ClaimAsideName(const fs::path& path, std::string_view suffix, fs::path* name, std::string& error) {
  // For "save.dat" and the suffix ".bad" the names tried are "save.dat.bad", "save.dat.bad.1" and
  // so on up to ".999". SameCopyAside repeats this naming and limit, so the two must change
  // together.
  for (int n = 0; n < 1000; ++n) {
    fs::path candidate = path;
    candidate += std::string(suffix) + (n == 0 ? std::string() : "." + std::to_string(n));
    // O_EXCL makes the test for a free name and its creation one step, so two callers cannot claim
    // the same name.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *name = candidate;
      return fd;
    }
    // Only a taken name is worth another try; other errors, such as a missing directory, end the
    // search.
    if (errno != EEXIST) {
      error = Why("cannot create", candidate, errno);
      return -1;
    }
  }
  error = Why("cannot set aside", path, "every name for it is taken");
  return -1;
}

}  // namespace

std::string NormalizePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool IsSafeRelativePath(std::string_view rel) {
  if (rel.empty() || rel.front() == '/') return false;
  // Matches two dots anywhere, so a name like "a..b" is refused as well.
  if (rel.find("..") != std::string_view::npos) return false;
  for (char c : rel)
    if (c == '\\' || c == ':' || c == '\0') return false;
  // Only separators and "." pieces would name the root itself.
  size_t start = 0;
  // Accepts at the first piece that is a real name. "./a" skips "." and accepts at "a"; "./"
  // yields "." and an empty piece, then start passes the size and the loop ends. The min call
  // turns npos into the end of the text for the last piece.
  while (start <= rel.size()) {
    size_t end = std::min(rel.find('/', start), rel.size());
    std::string_view piece = rel.substr(start, end - start);
    if (!piece.empty() && piece != ".") return true;
    start = end + 1;
  }
  return false;
}

bool FileExists(const fs::path& path) {
  std::error_code ec;
  // The overload with an error code does not throw for a file system error; such a path counts as
  // not existing.
  return fs::is_regular_file(Native(path), ec);
}

bool DirectoryExists(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(Native(path), ec);
}

IoResult<std::vector<uint8_t>> ReadAllBytes(const fs::path& path) { return ReadWhole<std::vector<uint8_t>>(path); }

IoResult<std::string> ReadAllText(const fs::path& path) { return ReadWhole<std::string>(path); }

IoResult<int64_t> FileLength(const fs::path& raw) {
  fs::path path = Native(raw);
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return IoResult<int64_t>::Fail(Why("cannot get the length of", path, ec.message()));
  return static_cast<int64_t>(size);
}

IoStatus WriteAtomic(const fs::path& raw, std::string_view bytes, Durability durability) {
  fs::path path = Native(raw);
  return ReplaceAtomically(
      path,
      [&](int fd) {
        // An empty string tells ReplaceAtomically that the content was written.
        return WriteAll(fd, bytes.data(), bytes.size()) ? std::string() : Why("cannot write", path, errno);
      },
      durability);
}

IoStatus WriteAtomic(const fs::path& path, const std::vector<uint8_t>& bytes, Durability durability) {
  return WriteAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), durability);
}

bool FileHolds(const fs::path& raw, std::string_view bytes) {
  fs::path path = Native(raw);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != bytes.size())
    return false;
  std::string error;
  Fd fd(OpenForReading(path, error));
  if (fd.get() < 0) return false;
  size_t at = 0;
  bool same = true;
  int err = ReadChunks(fd.get(), [&](const char* data, size_t n) {
    // The file may grow after the size check, so the bound is tested before memcmp to keep it
    // inside bytes.
    same = at + n <= bytes.size() && std::memcmp(bytes.data() + at, data, n) == 0;
    at += n;
    return same;
  });
  // Comparing the total catches a file that became shorter after the size check: what was read
  // matched, but the end is missing.
  return same && err == 0 && at == bytes.size();
}

IoStatus CopyFile(const fs::path& raw_from, const fs::path& raw_to) {
  fs::path from = Native(raw_from), to = Native(raw_to);
  std::string error;
  // The source is opened before ReplaceAtomically runs, so an unreadable source leaves no
  // temporary file and does not touch the target.
  Fd src(OpenForReading(from, error));
  if (src.get() < 0) return IoStatus::Fail("cannot copy to '" + NormalizePath(to.string()) + "': " + error);
  return ReplaceAtomically(to, [&](int fd) {
    // ReadChunks returns one error number for both sides, so this flag decides whether the message
    // names the target or the source.
    bool write_failed = false;
    int err = ReadChunks(src.get(), [&](const char* data, size_t n) {
      write_failed = !WriteAll(fd, data, n);
      return !write_failed;
    });
    if (err == 0) return std::string();
    return write_failed ? Why("cannot write", to, err) : Why("cannot read", from, err);
  });
}

IoResult<fs::path> MoveAside(const fs::path& raw, std::string_view suffix) {
  fs::path path = Native(raw), name;
  std::string error;
  Fd claim(ClaimAsideName(path, suffix, &name, error));
  if (claim.get() < 0) return IoResult<fs::path>::Fail(error);
  claim.Close();
  // Replaces only the empty file just claimed.
  std::error_code ec;
  fs::rename(path, name, ec);
  if (!ec) return name;
  fs::remove(name, ec);
  return IoResult<fs::path>::Fail(Why("cannot move", path, ec.message()));
}

std::optional<fs::path> SameCopyAside(const fs::path& raw, std::string_view suffix, std::string_view bytes) {
  const fs::path path = Native(raw);
  for (int n = 0; n < 1000; ++n) {
    fs::path candidate = path;
    candidate += std::string(suffix) + (n == 0 ? std::string() : "." + std::to_string(n));
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return std::nullopt;  // names are taken in order, so none follows
    // Comparing sizes first avoids reading a file that cannot match.
    if (fs::is_regular_file(candidate, ec) && fs::file_size(candidate, ec) == bytes.size() && !ec) {
      IoResult<std::string> text = ReadAllText(candidate);
      if (text && text.value() == bytes) return candidate;
    }
  }
  return std::nullopt;
}

IoResult<fs::path> WriteAside(const fs::path& raw, std::string_view suffix, std::string_view bytes) {
  fs::path path = Native(raw), name;
  std::string error;
  Fd claim(ClaimAsideName(path, suffix, &name, error));
  if (claim.get() < 0) return IoResult<fs::path>::Fail(error);
  // Writes directly into the claimed file, without a temporary one, because the name is new and
  // holds no older content to protect. The steps stop at the first failure, so errno belongs to
  // the step that failed.
  if (!WriteAll(claim.get(), bytes.data(), bytes.size()) || ::fsync(claim.get()) != 0 || claim.Close() != 0) {
    error = Why("cannot write", name, errno);
    std::error_code ec;
    fs::remove(name, ec);
    return IoResult<fs::path>::Fail(error);
  }
  return name;
}

IoStatus DeleteRecursive(const fs::path& raw) {
  fs::path path = Native(raw);
  std::error_code ec;
  // A symbolic link is removed itself; what it points to is not followed.
  fs::remove_all(path, ec);
  if (ec) return IoStatus::Fail(Why("cannot delete", path, ec.message()));
  return {};
}

IoStatus CreateDirectories(const fs::path& raw) {
  fs::path dir = Native(raw);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return IoStatus::Fail(Why("cannot create the directory", dir, ec.message()));
  // Checks the outcome as well, so success means a directory stands there and not a file with that
  // name.
  if (!fs::is_directory(dir, ec)) return IoStatus::Fail(Why("cannot create the directory", dir, ENOTDIR));
  return {};
}

IoResult<std::vector<std::string>> ListFilesRecursive(const fs::path& raw) {
  using Result = IoResult<std::vector<std::string>>;
  fs::path dir = Native(raw);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Result::Fail(Why("cannot list", dir, ENOTDIR));
  std::vector<std::string> files;
  fs::recursive_directory_iterator it(dir, ec), end;
  // Uses increment with an error code because the ++ operator may throw. A failure ends the loop
  // and is reported after it, so a partial list is not returned.
  for (; !ec && it != end; it.increment(ec)) {
    // A separate error code, so an entry whose type cannot be read is left out without ending the
    // walk.
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) files.push_back(NormalizePath(it->path().string()));
  }
  if (ec) return Result::Fail(Why("cannot list", dir, ec.message()));
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace engine
