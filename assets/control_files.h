// The control files of a data root, a package root and an update-server folder, read and written by the
// client's update and by qvpack alike: the resource list "files.txt", the version file "version.txt" and
// the build identifier "buildversion.txt" (compared whole, as stored, so it has no parser or writer).
// List paths are checked with engine::IsSafeRelativePath (engine/io/file_util.h).
//
// Resource list: one entry per line ("\n"); every "\r" is dropped first; a line that is then empty or has
// fewer than four "|" fields is skipped. Fields: name, MD5, size, relative path. Version file: package
// version, game version, then review entries "subchannel:buildversion". The readers are the client's:
// stored lists and servers rely on exactly this reading, so a writer never produces what they would read
// differently.
// Pure functions of their input; any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kFilesTxt = "files.txt";
inline constexpr std::string_view kVersionTxt = "version.txt";
inline constexpr std::string_view kBuildVersionTxt = "buildversion.txt";

// One list line as written.
struct ResourceEntry {
  std::string name;  // field 0: the key the local and remote lists are matched by
  std::string md5;   // field 1 as written; read with EntryMd5
  std::string size;  // field 2 as written; read with EntrySize
  std::string path;  // field 3 as written, relative to a root; read with EntryPath
};

// One list line as meant: what a writer lists and a checked reading yields.
struct ResourceFile {
  std::string name, md5;  // md5: 32 lower-case hex digits of the bytes as stored
  int64_t size = 0;
  std::string path;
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
// The fields as the update uses them: the MD5 without surrounding blanks, the path without trailing
// blanks, the size as a byte count (none when it is not a non-negative decimal).
std::string EntryMd5(const ResourceEntry& e);
std::string EntryPath(const ResourceEntry& e);
std::optional<int64_t> EntrySize(const ResourceEntry& e);
// The list text: each entry as "name|md5|size|path" and "\n".
std::string FormatResourceList(const std::vector<ResourceFile>& files);

// A decimal integer with an optional sign and surrounding blanks (line breaks included) that fits a
// signed 64-bit number; none for anything else ("", "12a", "1e3", "+-1", overflow).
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
// Package version, "|", game version, then "|" and each review entry. A completed update writes it with
// no review entries; the server's copy carries them.
std::string FormatVersionFile(const VersionInfo& v);
