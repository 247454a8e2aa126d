// The control files of a package root and an update-server version folder, and the staged output
// folder every qvpack command writes through.
//
//   files.txt         one line per file: name|md5|size|relative path ("\n" ends each line); the name is
//                     the relative path, md5 32 lower-case hex digits of the bytes as stored
//   version.txt       package version|game version (the server's copy adds review entries)
//   buildversion.txt  the build identifier, exactly as given (no line break: the client compares it whole)
//
// Stateless helpers; any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvpack {

namespace fs = std::filesystem;

inline constexpr const char* kFilesTxt = "files.txt";
inline constexpr const char* kVersionTxt = "version.txt";
inline constexpr const char* kBuildVersionTxt = "buildversion.txt";

struct FileEntry {
  std::string name, md5;
  int64_t size = 0;
  std::string path;
};

// Every file below `root` except the three control files, sorted by path, with its MD5 and size.
bool ScanFiles(const fs::path& root, std::vector<FileEntry>& out, std::string& error);
std::string FormatFilesTxt(const std::vector<FileEntry>& entries);
// The client's reading: "\r" removed, empty or short lines skipped. False when a kept line is bad (a
// size that is no number, a path that leaves the root), naming `label` and the line.
bool ParseFilesTxt(const std::string& text, const std::string& label, std::vector<FileEntry>& out, std::string& error);
// Checks that each listed file is under `root` with the listed size and MD5.
bool VerifyFiles(const fs::path& root, const std::vector<FileEntry>& entries, std::string& error);

struct VersionFile {
  int64_t package = 0;
  std::string game = "0";  // the client's reading of a missing field
  std::vector<std::string> reviews;
};
std::string FormatVersionTxt(const VersionFile& v);
bool ParseVersionTxt(const std::string& text, const std::string& label, VersionFile& out, std::string& error);

// An output folder built beside its target and moved into place at the end, so a failed command leaves
// the target as it was. An existing target is replaced only when it is empty or `replaceable` says it
// is an earlier output of the same kind; anything else is refused rather than deleted.
class StagedDir {
 public:
  using Check = std::function<bool(const fs::path& existing)>;
  StagedDir() = default;
  ~StagedDir();  // removes the staging folder unless committed
  StagedDir(const StagedDir&) = delete;
  StagedDir& operator=(const StagedDir&) = delete;

  // `what` names the kind of output in messages ("build output").
  bool Begin(const fs::path& target, const std::string& what, const Check& replaceable, std::string& error);
  const fs::path& path() const { return staging_; }
  bool Commit(std::string& error);

 private:
  fs::path target_, staging_;
};

// Writes `bytes` to root/relative, creating folders; the error names the file.
bool WriteFileUnder(const fs::path& root, const std::string& relative, const std::string& bytes, std::string& error);

}  // namespace qvpack
