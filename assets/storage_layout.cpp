/*
 * Turns bundle, manifest and picture names into paths by joining strings. StorageRoots::For works
 * out the roots from the host's facts, and the path functions take them as input. Nothing is put
 * between root and name, so each root must already end in a separator. Of the functions that take
 * roots, only the two Resolve ones look at the disk; the others may name a file that is not there.
 */
#include "assets/storage_layout.h"

#include <algorithm>
#include <filesystem>

#include "assets/encrypt_util.h"
#include "shell/base/app_const.h"

namespace {
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

StorageRoots StorageRoots::For(const HostFacts& host) {
  StorageRoots r;
  r.dataRoot = Util::LocalDataRootFor(host);
  r.packageRoot = Util::AppContentPathFor(host);
  r.dataRootUrl = Util::GetRelativePathFor(host);
  r.android = host.platform == "android";
  if (r.android) r.inPackagePath = host.packagePath + "!assets/";
  return r;
}

std::string StorageLayout::BundleFileName(std::string_view bundleName) {
  std::string name(bundleName);
  std::string stem = name.substr(0, name.find('.'));
  // A name such as ".x" has no stem. Searching for an empty string would match at every position
  // without moving forward, so the loop below would never end.
  if (stem.empty()) return name;
  std::string mapped = EncryptUtil::EncryptDES(stem, AppConst::password);
  if (mapped == stem) return name;
  std::string out;
  for (size_t at = 0;;) {
    // If "ui" mapped to "xy", "ui.gui" would become "xy.gxy": hits at 0 and 4, with the ".g"
    // between them copied as it is.
    size_t hit = name.find(stem, at);
    if (hit == std::string::npos) {
      out += name.substr(at);
      return out;
    }
    out += name.substr(at, hit - at) + mapped;
    at = hit + stem.size();
  }
}

std::optional<std::string> StorageLayout::ResolveBundlePath(std::string_view fileName, const StorageRoots& roots) {
  std::string inData = roots.dataRoot + std::string(fileName);
  if (FileExists(inData)) return inData;
  // A file inside the application package is invisible to FileExists, so it cannot be tested here.
  if (roots.android) return roots.inPackagePath + std::string(fileName);
  std::string inPackage = roots.packageRoot + std::string(fileName);
  if (FileExists(inPackage)) return inPackage;
  return std::nullopt;
}

std::string StorageLayout::ResolveManifestPath(const StorageRoots& roots) {
  std::string inData = roots.dataRoot + std::string(kManifestFile);
  if (FileExists(inData)) return inData;
  if (roots.android) return roots.inPackagePath + std::string(kManifestFile);
  return roots.packageRoot + std::string(kManifestFile);
}

std::string StorageLayout::WholeBundlePath(std::string_view name, const StorageRoots& roots) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return roots.dataRoot + lower + std::string(AppConst::ExtName);
}

std::string StorageLayout::PackagePicturePath(std::string_view name, const StorageRoots& roots) {
  std::string path = roots.packageRoot + std::string(kPictureFolder) + std::string(name);
  if (!roots.android && !path.starts_with("file://")) path = "file://" + path;
  return path;
}

std::string StorageLayout::DataRootPicturePath(std::string_view name, const StorageRoots& roots) {
  return roots.dataRootUrl + std::string(kPictureFolder) + std::string(name);
}
