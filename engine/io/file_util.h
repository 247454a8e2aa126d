// File and directory helpers: the engine's only direct use of the file system.
//
// Every operation that can fail returns an IoResult whose error message names the file and the reason
// ("cannot open 'a/b.txt': No such file or directory"); none of them throws. Paths are UTF-8 text and may
// use either slash. Stateless; any thread may call them, but two threads writing one file race as usual.
//
// Atomic writes never leave a half-written target: the bytes go to a temporary file in the target's
// directory, which is flushed to disk and renamed over the target. On failure the old file is untouched
// and the temporary file is removed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// The value of a file operation or the reason it failed. Reading the value of a failed result is a bug.
template <class T>
class IoResult {
 public:
  IoResult(T value) : value_(std::move(value)), ok_(true) {}  // NOLINT(google-explicit-constructor)
  static IoResult Fail(std::string message) { return IoResult(std::move(message), 0); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return error_; }
  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T&& value() && { return std::move(value_); }
  T value_or(T fallback) const { return ok_ ? value_ : std::move(fallback); }

 private:
  IoResult(std::string message, int) : value_(), error_(std::move(message)), ok_(false) {}
  T value_;
  std::string error_;
  bool ok_;
};

// Success or the reason of a failure, for operations without a value.
class IoStatus {
 public:
  IoStatus() = default;
  static IoStatus Fail(std::string message) {
    IoStatus s;
    s.error_ = std::move(message);
    s.ok_ = false;
    return s;
  }
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool ok_ = true;
};

// The path with every "\" turned into "/"; nothing else changes ("file://" keeps its slashes).
std::string NormalizePath(std::string_view path);

// True when `rel` names a file below a root: not empty, relative, no "..", no backslash, no drive
// letter or other colon, no NUL, and not the root itself. Every write whose name comes from outside
// (an update list, a platform message) is checked with it first.
bool IsSafeRelativePath(std::string_view rel);

bool FileExists(const std::filesystem::path& path);       // a regular file (or a link to one)
bool DirectoryExists(const std::filesystem::path& path);  // a directory (or a link to one)

IoResult<std::vector<uint8_t>> ReadAllBytes(const std::filesystem::path& path);
IoResult<std::string> ReadAllText(const std::filesystem::path& path);  // the bytes as they are, no decoding
IoResult<int64_t> FileLength(const std::filesystem::path& path);

// Flushed: the new contents reach the disk before the rename, so a crash leaves the old file or the
// new one. Unflushed suits a copy derived from another file: after a crash it may hold garbage under
// its name, so its reader must check it against its source (FileHolds) rather than trust it.
enum class Durability { Flushed, Unflushed };

// Replaces or creates `path` with `bytes`, atomically. The directory must exist.
IoStatus WriteAtomic(const std::filesystem::path& path, std::string_view bytes,
                     Durability durability = Durability::Flushed);
IoStatus WriteAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                     Durability durability = Durability::Flushed);
// True when `path` is a regular file holding exactly `bytes` (compared in full, the size first).
bool FileHolds(const std::filesystem::path& path, std::string_view bytes);

// Copies a regular file over `to` (replacing it), atomically like WriteAtomic.
IoStatus CopyFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Keep a file that must not be overwritten: at the first free name of "<path><suffix>",
// "<path><suffix>.1", "<path><suffix>.2", ..., never replacing a file already there. MoveAside moves the
// file there; WriteAside leaves it and writes `bytes` (its contents as read) there. Both return the name.
IoResult<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string_view suffix);
// The name of a file set aside for `path` under `suffix` (as MoveAside/WriteAside name them) that holds
// exactly `bytes`; none when no such copy exists.
std::optional<std::filesystem::path> SameCopyAside(const std::filesystem::path& path, std::string_view suffix,
                                                   std::string_view bytes);
IoResult<std::filesystem::path> WriteAside(const std::filesystem::path& path, std::string_view suffix,
                                           std::string_view bytes);

// Removes a file or a directory tree. A path that does not exist is already deleted: success.
IoStatus DeleteRecursive(const std::filesystem::path& path);

// Creates the directory and its missing parents. An existing directory is success; a file in the way
// is not.
IoStatus CreateDirectories(const std::filesystem::path& dir);

// Every regular file below `dir`, as normalised paths starting with `dir`, sorted by name.
IoResult<std::vector<std::string>> ListFilesRecursive(const std::filesystem::path& dir);

}  // namespace engine
