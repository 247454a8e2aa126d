/*
 * Turns the text of the control files into records and back. Text is split into lines, then
 * fields; numbers are read apart from that by ParseDecimal, so a list entry keeps its fields as
 * written until EntryMd5, EntryPath or EntrySize interprets them. Bad list lines are skipped,
 * while a bad package version fails the whole version file.
 */
#include "assets/control_files.h"

#include <charconv>

namespace {
// A fixed set, so the result does not depend on the locale as isspace would.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  // With <= the piece after a final line break counts too: "a\r\nb\n" gives "a", "b" and "", and
  // an empty text gives one empty piece.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line;
    for (char c : text.substr(start, end - start))
      if (c != '\r') line.push_back(c);
    out.push_back(std::move(line));
    start = end + 1;
  }
  return out;
}

// Returns at least one field, even for an empty line, and keeps empty ones: "a||b" gives "a", "",
// "b".
std::vector<std::string> SplitFields(std::string_view line, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = line.find(sep, start);
    if (end == std::string_view::npos) {
      out.emplace_back(line.substr(start));
      return out;
    }
    out.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimEnd(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::optional<ResourceEntry> ParseResourceLine(std::string_view line) {
  std::string clean;
  for (char c : line)
    if (c != '\r') clean.push_back(c);
  if (clean.empty()) return std::nullopt;
  std::vector<std::string> f = SplitFields(clean);
  if (f.size() < 4) return std::nullopt;
  // Fields after the fourth are ignored.
  return ResourceEntry{f[0], f[1], f[2], f[3]};
}

std::vector<ResourceEntry> ParseResourceList(std::string_view text) {
  std::vector<ResourceEntry> out;
  for (const std::string& line : SplitLines(text))
    if (auto e = ParseResourceLine(line)) out.push_back(std::move(*e));
  return out;
}

std::string EntryMd5(const ResourceEntry& e) { return Trim(e.md5); }

std::string EntryPath(const ResourceEntry& e) { return TrimEnd(e.path); }

std::optional<int64_t> EntrySize(const ResourceEntry& e) {
  std::optional<int64_t> size = ParseDecimal(e.size);
  if (size && *size < 0) return std::nullopt;
  return size;
}

std::string FormatResourceList(const std::vector<ResourceFile>& files) {
  std::string text;
  for (const ResourceFile& f : files) text += f.name + "|" + f.md5 + "|" + std::to_string(f.size) + "|" + f.path + "\n";
  return text;
}

std::optional<int64_t> ParseDecimal(std::string_view text) {
  std::string t = Trim(text);
  std::string_view v = t;
  if (!v.empty() && v.front() == '+') {
    v.remove_prefix(1);
    // from_chars takes a minus but no plus, so the plus is cut off above; without this test "+-1"
    // would then read as -1.
    if (!v.empty() && v.front() == '-') return std::nullopt;
  }
  if (v.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // Stopping early means trailing characters, as in "12a"; overflow arrives through ec.
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return value;
}

std::optional<VersionInfo> ParseVersionFile(std::string_view text, std::string* error) {
  std::vector<std::string> f = SplitFields(text);
  // f[0] exists even for an empty text, because SplitFields returns at least one field.
  std::optional<int64_t> pv = ParseDecimal(f[0]);
  if (!pv) {
    if (error) *error = "package version '" + f[0] + "' is not a decimal integer";
    return std::nullopt;
  }
  VersionInfo info;
  info.packageVersion = *pv;
  // "7|1.4|a:3|b:5" gives version 7, game version "1.4" and two review entries. "7|" gives an
  // empty game version, not "0".
  if (f.size() > 1) info.gameVersion = f[1];
  if (f.size() > 2) info.channels.assign(f.begin() + 2, f.end());
  return info;
}

// Field 0 is not parsed, so entries are found even when the package version is malformed.
std::vector<std::string> ReviewEntries(std::string_view text) {
  std::vector<std::string> f = SplitFields(text);
  if (f.size() <= 2) return {};
  return {f.begin() + 2, f.end()};
}

std::string FormatVersionFile(const VersionInfo& v) {
  std::string text = std::to_string(v.packageVersion) + "|" + v.gameVersion;
  for (const std::string& r : v.channels) text += "|" + r;
  return text;
}
