// StorageLayout: where resource files live and how a bundle name becomes a file path.
//
// Three roots (data root, package root, data-root URL; see Util) and, on Android, the in-package bundle
// path that the bundle service opens directly from inside the application package. A file in the data
// root (placed by extraction or update) always wins over the shipped copy. Holds no state; the roots
// are computed from the host's facts on every call. Thread-safe.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "data/util.h"

struct StorageRoots {
  std::string dataRoot;       // Util::LocalDataRoot (Util.DataPath as a folder of this machine)
  std::string packageRoot;    // Util.AppContentPath()
  std::string dataRootUrl;    // Util.GetRelativePath()
  std::string inPackagePath;  // Android only: package file + "!assets/"; empty elsewhere
  bool android = false;

  static StorageRoots For(const HostFacts& host);
};

class StorageLayout {
 public:
  static constexpr std::string_view kManifestFile = "StreamingAssets";
  static constexpr std::string_view kPictureFolder = "zzq_res/";

  // The file name of a bundle: its stem (the text before the first '.') passed through the name
  // transform, everywhere it occurs in the name. The transform is the identity, so this is `bundleName`.
  static std::string BundleFileName(std::string_view bundleName);
  // Data root if the file exists there; on Android the in-package path, unchecked; elsewhere the
  // package root if the file exists there; none when the bundle is missing.
  static std::optional<std::string> ResolveBundlePath(std::string_view fileName, const StorageRoots& roots);
  // Data root if the manifest exists there; otherwise the in-package (Android) or package-root path,
  // unchecked.
  static std::string ResolveManifestPath(const StorageRoots& roots);
  // The resource manager's whole-bundle file: data root + lower-cased name + ".assetbundle".
  static std::string WholeBundlePath(std::string_view name, const StorageRoots& roots);
  // Package root + "zzq_res/" + name; outside Android with "file://" in front when it is not there yet.
  static std::string PackagePicturePath(std::string_view name, const StorageRoots& roots);
  // Data-root URL + "zzq_res/" + name.
  static std::string DataRootPicturePath(std::string_view name, const StorageRoots& roots);
};
