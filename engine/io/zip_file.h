// ZipFile: reads single entries out of a zip archive. The URL reader uses it for jar:file:// URLs, the
// simulated Android application package whose assets live inside one zip.
//
// Lifetime: the archive stays open while the object lives. Threading: one object per thread (libzip
// handles are not shared); separate objects on the same file are fine.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct zip;

namespace engine {

class ZipFile {
 public:
  // Opens `path` read-only; on failure returns null and sets `error` to a text naming the file and why.
  static std::unique_ptr<ZipFile> Open(const std::string& path, std::string* error);
  ~ZipFile();
  ZipFile(const ZipFile&) = delete;
  ZipFile& operator=(const ZipFile&) = delete;

  const std::string& path() const { return path_; }
  bool Contains(const std::string& entry) const;
  // Entry names in archive order (directories end in "/").
  std::vector<std::string> Entries() const;
  // Reads the whole entry into `out`. False with `error` set when the entry is missing or its data is
  // corrupt (bad checksum, truncated archive, fewer bytes than the header claims); `out` is then left
  // empty. Memory follows the bytes read, never the size the header claims.
  bool Read(const std::string& entry, std::vector<uint8_t>* out, std::string* error) const;

 private:
  ZipFile(zip* archive, std::string path) : archive_(archive), path_(std::move(path)) {}
  zip* archive_;
  std::string path_;
};

// Opens the archive, reads one entry, closes it again.
bool ReadZipEntry(const std::string& zipPath, const std::string& entry, std::vector<uint8_t>* out, std::string* error);

}  // namespace engine
