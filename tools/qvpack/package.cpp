/*
 * Turns a checked build into an application folder, either as plain files or as a zip. RunPackage
 * validates the options, the build and the resources before it stages anything, then fills the
 * staging folder and commits it. CopyTree and WriteApk both walk the tree through Relative, so
 * files keep their relative paths in either layout.
 */
#include "tools/qvpack/package.h"

#include <zip.h>

#include <nlohmann/json.hpp>

#include "engine/io/file_util.h"
#include "engine/io/json_limits.h"
#include "tools/qvpack/control_files.h"

namespace qvpack {

namespace {

// Looks for the control files first, so a wrong folder is reported as "not a build" rather than as
// a read error. Then each entry of files.txt is checked by size and MD5.
bool CheckBuild(const fs::path& build, std::string& error) {
  for (std::string_view f : {kFilesTxt, kVersionTxt, kBuildVersionTxt})
    if (!engine::FileExists(build / f))
      return (error = build.string() + " is not a build: it has no " + std::string(f)), false;
  auto text = engine::ReadAllText(build / kFilesTxt);
  if (!text) return (error = text.error()), false;
  std::vector<ResourceFile> entries;
  return ParseFilesTxt(text.value(), (build / kFilesTxt).string(), entries, error) &&
         VerifyFiles(build, entries, error);
}

// Every file below `dir` relative to it.
bool Relative(const fs::path& dir, std::vector<std::string>& out, std::string& error) {
  auto files = engine::ListFilesRecursive(dir);
  if (!files) return (error = files.error()), false;
  const size_t cut = engine::NormalizePath(dir.string()).size();
  out.clear();
  for (const auto& f : files.value()) {
    std::string rel = f.substr(cut);
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    out.push_back(rel);
  }
  return true;
}

// Works file by file, so empty folders are not carried over.
bool CopyTree(const fs::path& from, const fs::path& to, std::string& error) {
  std::vector<std::string> files;
  if (!Relative(from, files, error)) return false;
  for (const auto& rel : files) {
    if (auto st = engine::CreateDirectories((to / rel).parent_path()); !st) return (error = st.error()), false;
    if (auto st = engine::CopyFile(from / rel, to / rel); !st) return (error = st.error()), false;
  }
  return true;
}

bool CheckResources(const fs::path& dir, std::string& error) {
  if (!engine::DirectoryExists(dir)) return (error = "the resources folder " + dir.string() + " does not exist"), false;
  std::vector<std::string> files;
  if (!Relative(dir, files, error)) return false;
  for (const auto& rel : files) {
    // The length test comes first because size() - 5 would wrap on a shorter name. "ui/start.json"
    // has 13 characters and is compared from position 8.
    if (rel.size() < 5 || rel.compare(rel.size() - 5, 5, ".json") != 0) continue;
    auto text = engine::ReadAllText(dir / rel);
    if (!text) return (error = text.error()), false;
    bool tooDeep = false;
    if (engine::ParseJsonLimited(text.value(), tooDeep).is_discarded())
      return (error = (dir / rel).string() + ": " + (tooDeep ? engine::JsonTooDeepMessage() : "not valid JSON")), false;
  }
  return true;
}

bool WriteApk(const fs::path& build, const fs::path& apk, std::string& error) {
  std::vector<std::string> files;
  if (!Relative(build, files, error)) return false;
  int code = 0;
  // ZIP_EXCL makes an existing file an error instead of adding entries to it.
  zip_t* z = zip_open(apk.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    error = "cannot create " + apk.string() + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  for (const auto& rel : files) {
    const std::string entry = kApkAssetPrefix + rel;
    // The source only names the file; libzip reads its data in zip_close, so the build must stay
    // in place until then.
    zip_source_t* src = zip_source_file(z, (build / rel).c_str(), 0, -1);
    const zip_int64_t idx = src ? zip_file_add(z, entry.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it is still ours
      // to free.
      if (src) zip_source_free(src);
      error = "cannot add " + entry + " to " + apk.string() + ": " + zip_strerror(z);
      zip_discard(z);
      return false;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
  }
  // The archive is written here. A failed zip_close leaves the handle open, so the message is
  // taken first and the handle then discarded.
  if (zip_close(z) < 0) {
    error = "cannot write " + apk.string() + ": " + zip_strerror(z);
    zip_discard(z);
    return false;
  }
  return true;
}

}  // namespace

bool RunPackage(const PackageOptions& o, std::string& error) {
  // "Resources" is refused because the resources folder is staged under that name beside the
  // package.
  if (o.android && (o.apkName.empty() || o.apkName.find('/') != std::string::npos || o.apkName == "Resources"))
    return (error = "the package file name \"" + o.apkName + "\" must be a plain file name"), false;
  if (!CheckBuild(o.build, error)) return false;
  if (!o.resources.empty() && !CheckResources(o.resources, error)) return false;
  StagedDir staged;
  // Either layout counts as an earlier output, so a desktop folder can be replaced by an Android
  // one that uses the same OUT.
  const auto earlier = [&](const fs::path& dir) {
    return engine::DirectoryExists(dir / "StreamingAssets") || engine::FileExists(dir / o.apkName);
  };
  if (!staged.Begin(o.out, "application folder", earlier, error)) return false;
  if (!o.resources.empty() && !CopyTree(o.resources, staged.path() / "Resources", error)) return false;
  const bool laid = o.android ? WriteApk(o.build, staged.path() / o.apkName, error)
                              : CopyTree(o.build, staged.path() / "StreamingAssets", error);
  return laid && staged.Commit(error);
}

}  // namespace qvpack
