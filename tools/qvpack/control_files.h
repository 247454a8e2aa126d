// What qvpack does with the control files (their formats are assets/control_files.h, the client's): lists
// a folder's files, reads a list or version file strictly (a line the client would stumble over is an
// error naming the file and the line), and checks a folder against its list. Also the staged output
// folder every qvpack command writes through.
//
//   files.txt         the name of each entry is its relative path; the list ends every line with "\n"
//   buildversion.txt  the build identifier, exactly as given (no line break: the client compares it whole)
//
// Stateless helpers; any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/control_files.h"

namespace qvpack {

namespace fs = std::filesystem;

// Every file below `root` except the three control files, sorted by path, with its MD5 and size.
bool ScanFiles(const fs::path& root, std::vector<ResourceFile>& out, std::string& error);
// The client's reading of each line; false when a kept line is bad (a size that is no byte count, a path
// that leaves the root), naming `label` and the line.
bool ParseFilesTxt(const std::string& text, const std::string& label, std::vector<ResourceFile>& out,
                   std::string& error);
// Checks that each listed file is under `root` with the listed size and MD5.
bool VerifyFiles(const fs::path& root, const std::vector<ResourceFile>& entries, std::string& error);
// The client's reading; false when the package version is not a number, naming `label`.
bool ParseVersionTxt(const std::string& text, const std::string& label, ::VersionInfo& out, std::string& error);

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
bool WriteFileUnder(const fs::path& root, std::string_view relative, const std::string& bytes, std::string& error);

}  // namespace qvpack
