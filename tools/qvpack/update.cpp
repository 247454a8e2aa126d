#include "tools/qvpack/update.h"

#include "engine/io/file_util.h"
#include "tools/qvpack/control_files.h"
#include "tools/qvpack/source_tree.h"

namespace qvpack {

namespace {

bool ReadText(const fs::path& file, std::string& out, std::string& error) {
  auto text = engine::ReadAllText(file);
  if (!text) return (error = text.error()), false;
  out = std::move(text).value();
  return true;
}

bool ReviewEntries(const std::vector<std::string>& given, const std::string& build, std::vector<std::string>& out,
                   std::string& error) {
  for (const std::string& r : given) {
    std::string entry = r.find(':') == std::string::npos ? r + ":" + build : r;
    const std::string channel = entry.substr(0, entry.find(':'));
    bool bad = channel.empty();
    for (unsigned char c : entry) bad = bad || c < ' ' || c == 0x7f || c == '|';
    if (bad)
      return (error = "review entry \"" + r + "\" must be sub-channel:build version without '|' or line breaks"), false;
    out.push_back(std::move(entry));
  }
  return true;
}

bool CopyVersionFolder(const fs::path& build, const std::string& filesText, const std::vector<ResourceFile>& entries,
                       const fs::path& target, std::string& error) {
  StagedDir staged;
  const auto earlier = [](const fs::path& dir) { return engine::FileExists(dir / kFilesTxt); };
  if (!staged.Begin(target, "version folder", earlier, error)) return false;
  for (const auto& e : entries) {
    const fs::path to = staged.path() / e.path;
    if (auto st = engine::CreateDirectories(to.parent_path()); !st) return (error = st.error()), false;
    if (auto st = engine::CopyFile(build / e.path, to); !st) return (error = st.error()), false;
  }
  return WriteFileUnder(staged.path(), kFilesTxt, filesText, error) && staged.Commit(error);
}

}  // namespace

bool RunUpdate(const UpdateOptions& o, std::string& versionLine, std::string& error) {
  std::string files_text, version_text, build_version;
  if (!ReadText(o.build / kFilesTxt, files_text, error) || !ReadText(o.build / kVersionTxt, version_text, error) ||
      !ReadText(o.build / kBuildVersionTxt, build_version, error))
    return false;
  ::VersionInfo v;
  std::vector<ResourceFile> entries;
  if (!ParseVersionTxt(version_text, (o.build / kVersionTxt).string(), v, error) ||
      !ParseFilesTxt(files_text, (o.build / kFilesTxt).string(), entries, error) ||
      !VerifyFiles(o.build, entries, error))
    return false;
  if (o.packageVersion) v.packageVersion = *o.packageVersion;
  if (o.gameVersion) v.gameVersion = *o.gameVersion;
  v.channels.clear();
  if (std::string why = CheckGameVersion(v.gameVersion); !why.empty()) return (error = why), false;
  if (!ReviewEntries(o.reviews, build_version, v.channels, error)) return false;
  if (auto st = engine::CreateDirectories(o.server); !st) return (error = st.error()), false;
  if (!CopyVersionFolder(o.build, files_text, entries, o.server / v.gameVersion, error)) return false;
  versionLine = FormatVersionFile(v);
  if (auto st = engine::WriteAtomic(o.server / kVersionTxt, versionLine); !st) return (error = st.error()), false;
  return true;
}

}  // namespace qvpack
