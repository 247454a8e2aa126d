/*
 * Hashes folders, checks them against their files.txt and moves finished output into place.
 * ScanFiles produces the entries of a list, ParseFilesTxt reads them back, and VerifyFiles
 * compares them with the disk. The functions stop at the first failure, returning false with a
 * message in `error`. A StagedDir goes through Begin, then writes below path(), then Commit;
 * without a successful Commit its destructor deletes what was written.
 */
#include "tools/qvpack/control_files.h"

#include <unistd.h>

#include <atomic>
#include <optional>

#include "data/util.h"
#include "engine/io/file_util.h"

namespace qvpack {

namespace {

// Compares the whole relative path, so only control files directly in the root match:
// "sub/files.txt" is still listed.
bool IsControlFile(const std::string& rel) { return rel == kFilesTxt || rel == kVersionTxt || rel == kBuildVersionTxt; }

}  // namespace

bool ScanFiles(const fs::path& root, std::vector<ResourceFile>& out, std::string& error) {
  out.clear();
  auto files = engine::ListFilesRecursive(root);
  if (!files) return (error = files.error()), false;
  const std::string prefix = engine::NormalizePath(root.string());
  for (const std::string& f : files.value()) {
    // Cuts the root off the path: with root "/b", "/b/lua/x" leaves "/lua/x", and the loop then
    // drops the leading slash.
    std::string rel = f.substr(prefix.size());
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    if (IsControlFile(rel)) continue;
    auto bytes = engine::ReadAllBytes(f);
    if (!bytes) return (error = bytes.error()), false;
    const auto& b = bytes.value();
    out.push_back({rel, Util::md5(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())),
                   static_cast<int64_t>(b.size()), rel});
  }
  return true;
}

bool ParseFilesTxt(const std::string& text, const std::string& label, std::vector<ResourceFile>& out,
                   std::string& error) {
  out.clear();
  int line_no = 0;
  for (const std::string& line : SplitLines(text)) {
    // Counted before the skip below, so messages give the line's real position in the file.
    ++line_no;
    const std::optional<ResourceEntry> e = ParseResourceLine(line);
    if (!e) continue;
    const std::string where = label + " line " + std::to_string(line_no);
    const std::optional<int64_t> size = EntrySize(*e);
    if (!size) return (error = where + ": the size is not a number"), false;
    ResourceFile f{e->name, EntryMd5(*e), *size, EntryPath(*e)};
    // VerifyFiles joins this path to the build folder, so one that climbs out is rejected before
    // it is used.
    if (!engine::IsSafeRelativePath(f.path)) return (error = where + ": the path \"" + f.path + "\" leaves the folder"), false;
    out.push_back(std::move(f));
  }
  return true;
}

bool VerifyFiles(const fs::path& root, const std::vector<ResourceFile>& entries, std::string& error) {
  for (const auto& e : entries) {
    const fs::path file = root / e.path;
    auto bytes = engine::ReadAllBytes(file);
    if (!bytes) return (error = bytes.error()), false;
    const auto& b = bytes.value();
    const std::string md5 = Util::md5(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    if (static_cast<int64_t>(b.size()) != e.size || md5 != e.md5)
      return (error = file.string() + " does not match its line in files.txt (rebuild it)"), false;
  }
  return true;
}

bool ParseVersionTxt(const std::string& text, const std::string& label, ::VersionInfo& out, std::string& error) {
  std::optional<::VersionInfo> v = ParseVersionFile(text);
  if (!v) return (error = label + ": the package version is not a number"), false;
  out = std::move(*v);
  return true;
}

StagedDir::~StagedDir() {
  if (!staging_.empty()) engine::DeleteRecursive(staging_);
}

bool StagedDir::Begin(const fs::path& target, const std::string& what, const Check& replaceable, std::string& error) {
  static std::atomic<int> counter{0};
  target_ = fs::absolute(target).lexically_normal();
  // A trailing slash leaves an empty filename: "/a/out/" becomes "/a/out", from which the staging
  // name is built.
  if (target_.filename().empty()) target_ = target_.parent_path();
  std::error_code ec;
  if (fs::exists(target_, ec)) {
    // An existing plain file does not count as an empty folder, so it too needs `replaceable` to
    // vouch for it.
    const bool empty_dir = fs::is_directory(target_, ec) && fs::is_empty(target_, ec);
    if (!empty_dir && !(replaceable && replaceable(target_)))
      return (error = target_.string() + " exists and is not a " + what + "; not replacing it"), false;
  }
  if (auto st = engine::CreateDirectories(target_.parent_path()); !st) return (error = st.error()), false;
  // The staging folder is a sibling of the target, so Commit can rename it instead of copying.
  // Process id and counter keep names apart: target "/a/out" in process 42 first gives
  // "/a/.out.qvpack-42-0".
  const std::string stem = "." + target_.filename().string() + ".qvpack-" + std::to_string(getpid()) + "-";
  staging_ = target_.parent_path() / (stem + std::to_string(counter++));
  if (auto st = engine::CreateDirectories(staging_); !st) {
    staging_.clear();
    return (error = st.error()), false;
  }
  return true;
}

bool StagedDir::Commit(std::string& error) {
  std::error_code ec;
  fs::path old;
  if (fs::exists(target_, ec)) {
    old = staging_.string() + ".old";
    // The old output is moved aside, not deleted, so it can be put back if the second rename
    // fails.
    fs::rename(target_, old, ec);
    if (ec) return (error = "cannot move " + target_.string() + " aside: " + ec.message()), false;
  }
  fs::rename(staging_, target_, ec);
  if (ec) {
    std::error_code ignored;
    if (!old.empty()) fs::rename(old, target_, ignored);
    return (error = "cannot move the output into " + target_.string() + ": " + ec.message()), false;
  }
  // The staged folder is now the target; with the path empty, the destructor has nothing to
  // delete.
  staging_.clear();
  if (!old.empty()) engine::DeleteRecursive(old);
  return true;
}

bool WriteFileUnder(const fs::path& root, std::string_view relative, const std::string& bytes, std::string& error) {
  const fs::path file = root / relative;
  if (auto st = engine::CreateDirectories(file.parent_path()); !st) return (error = st.error()), false;
  if (auto st = engine::WriteAtomic(file, bytes); !st) return (error = st.error()), false;
  return true;
}

}  // namespace qvpack
