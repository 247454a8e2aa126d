// The update's control files and their text forms: the resource list "files.txt", the version file
// "version.txt", the build identifier "buildversion.txt" (compared as stored, so it needs no parser),
// and the request stamp. List paths are checked with engine::IsSafeRelativePath.
//
// Resource list: one entry per line ("\n"); every "\r" is dropped first; a line that is then empty or has
// fewer than four "|" fields is skipped. Fields: name, MD5, size, relative path. Version file: package
// version, game version, then review entries "subchannel:buildversion".
// Pure functions of their input; any thread.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ResourceEntry {
  std::string name;  // field 0: the key the local and remote lists are matched by
  std::string md5;   // field 1 as written; compare Trim(md5)
  std::string size;  // field 2 as written; read with ParseDecimal
  std::string path;  // field 3 as written, relative to a root
};

// The text split at "\n" with every "\r" removed from each piece.
std::vector<std::string> SplitLines(std::string_view text);
std::vector<std::string> SplitFields(std::string_view line, char sep = '|');
// Surrounding blanks (space, tab, "\r", "\n", "\v", "\f") removed; TrimEnd only at the end.
std::string Trim(std::string_view s);
std::string TrimEnd(std::string_view s);

// One cleaned list line as an entry; none when it is empty or has fewer than four fields.
std::optional<ResourceEntry> ParseResourceLine(std::string_view line);
// Every entry of a list text, in order.
std::vector<ResourceEntry> ParseResourceList(std::string_view text);

// A decimal integer with an optional sign and surrounding blanks (line breaks included) that fits a
// signed 64-bit number; none for anything else ("", "12a", "1e3", overflow).
std::optional<int64_t> ParseDecimal(std::string_view text);

struct VersionInfo {
  int64_t packageVersion = 0;
  std::string gameVersion = "0";      // "0" when the field is missing
  std::vector<std::string> channels;  // review entries, exactly as written
};
// Field 0 as the package version; none (with `error` saying why) when it is not a decimal integer.
std::optional<VersionInfo> ParseVersionFile(std::string_view text, std::string* error = nullptr);
// Fields 2 and later of a version text, exactly as written.
std::vector<std::string> ReviewEntries(std::string_view text);
// The text a completed update writes to the data root: package version, "|", game version.
std::string FormatVersionFile(int64_t packageVersion, std::string_view gameVersion);

// The "?v=" stamp: year (4), month, day, hour on a 12-hour clock (01-12), minute, second, 14 digits.
std::string FormatStamp(const std::tm& local);
// The stamp of the current local time.
std::string CurrentStamp();
