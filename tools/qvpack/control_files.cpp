#include "tools/qvpack/control_files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>

#include "data/util.h"
#include "engine/io/file_util.h"

namespace qvpack {

namespace {

bool IsControlFile(const std::string& rel) { return rel == kFilesTxt || rel == kVersionTxt || rel == kBuildVersionTxt; }

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t hit; (hit = s.find(sep, at)) != std::string::npos; at = hit + 1) out.push_back(s.substr(at, hit - at));
  out.push_back(s.substr(at));
  return out;
}

std::string Trim(const std::string& s) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto b = std::find_if_not(s.begin(), s.end(), blank);
  auto e = std::find_if_not(s.rbegin(), std::string::const_reverse_iterator(b), blank).base();
  return std::string(b, e);
}

bool ParseInt(const std::string& text, int64_t& out) {
  std::string t = Trim(text);
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

// A listed path must stay below the root it is read from and written to.
bool SafeRelative(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  for (const std::string& seg : Split(p, '/'))
    if (seg.empty() || seg == "." || seg == "..") return false;
  return true;
}

}  // namespace

bool ScanFiles(const fs::path& root, std::vector<FileEntry>& out, std::string& error) {
  out.clear();
  auto files = engine::ListFilesRecursive(root);
  if (!files) return (error = files.error()), false;
  const std::string prefix = engine::NormalizePath(root.string());
  for (const std::string& f : files.value()) {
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

std::string FormatFilesTxt(const std::vector<FileEntry>& entries) {
  std::string text;
  for (const auto& e : entries) text += e.name + "|" + e.md5 + "|" + std::to_string(e.size) + "|" + e.path + "\n";
  return text;
}

bool ParseFilesTxt(const std::string& text, const std::string& label, std::vector<FileEntry>& out, std::string& error) {
  out.clear();
  int line_no = 0;
  for (std::string line : Split(text, '\n')) {
    ++line_no;
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    const auto f = Split(line, '|');
    if (line.empty() || f.size() < 4) continue;
    FileEntry e{f[0], Trim(f[1]), 0, f[3]};
    while (!e.path.empty() && std::isspace(static_cast<unsigned char>(e.path.back()))) e.path.pop_back();
    const std::string where = label + " line " + std::to_string(line_no);
    if (!ParseInt(f[2], e.size) || e.size < 0) return (error = where + ": the size is not a number"), false;
    if (!SafeRelative(e.path)) return (error = where + ": the path \"" + e.path + "\" leaves the folder"), false;
    out.push_back(std::move(e));
  }
  return true;
}

bool VerifyFiles(const fs::path& root, const std::vector<FileEntry>& entries, std::string& error) {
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

std::string FormatVersionTxt(const VersionFile& v) {
  std::string text = std::to_string(v.package) + "|" + v.game;
  for (const auto& r : v.reviews) text += "|" + r;
  return text;
}

bool ParseVersionTxt(const std::string& text, const std::string& label, VersionFile& out, std::string& error) {
  const auto f = Split(text, '|');
  out = VersionFile{};
  if (!ParseInt(f[0], out.package)) return (error = label + ": the package version is not a number"), false;
  if (f.size() > 1) out.game = f[1];
  out.reviews.assign(f.begin() + std::min<size_t>(2, f.size()), f.end());
  return true;
}

StagedDir::~StagedDir() {
  if (!staging_.empty()) engine::DeleteRecursive(staging_);
}

bool StagedDir::Begin(const fs::path& target, const std::string& what, const Check& replaceable, std::string& error) {
  static std::atomic<int> counter{0};
  target_ = fs::absolute(target).lexically_normal();
  if (target_.filename().empty()) target_ = target_.parent_path();
  std::error_code ec;
  if (fs::exists(target_, ec)) {
    const bool empty_dir = fs::is_directory(target_, ec) && fs::is_empty(target_, ec);
    if (!empty_dir && !(replaceable && replaceable(target_)))
      return (error = target_.string() + " exists and is not a " + what + "; not replacing it"), false;
  }
  if (auto st = engine::CreateDirectories(target_.parent_path()); !st) return (error = st.error()), false;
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
    fs::rename(target_, old, ec);
    if (ec) return (error = "cannot move " + target_.string() + " aside: " + ec.message()), false;
  }
  fs::rename(staging_, target_, ec);
  if (ec) {
    std::error_code ignored;
    if (!old.empty()) fs::rename(old, target_, ignored);
    return (error = "cannot move the output into " + target_.string() + ": " + ec.message()), false;
  }
  staging_.clear();
  if (!old.empty()) engine::DeleteRecursive(old);
  return true;
}

bool WriteFileUnder(const fs::path& root, const std::string& relative, const std::string& bytes, std::string& error) {
  const fs::path file = root / relative;
  if (auto st = engine::CreateDirectories(file.parent_path()); !st) return (error = st.error()), false;
  if (auto st = engine::WriteAtomic(file, bytes); !st) return (error = st.error()), false;
  return true;
}

}  // namespace qvpack
