// `qvpack package`: lays a build out as an installed application, the folder qvclient's --app-dir reads.
//
//   desktop   OUT/StreamingAssets/...  the build (the package root)
//             OUT/Resources/...        built-in templates and the start scene
//   android   OUT/<apk>                one zip holding the build under "assets/" (the package root is
//                                      "jar:file://OUT/<apk>!/assets/", an in-package bundle path is
//                                      "OUT/<apk>!assets/<file>"), entries stored uncompressed
//             OUT/Resources/...        as above (qvclient --platform android --apk OUT/<apk> --app-dir OUT)
//
// The build must match its files.txt and every .json resource must parse. OUT is staged and moved into
// place. Main thread only.
#pragma once
#include <filesystem>
#include <string>

namespace qvpack {

struct PackageOptions {
  std::filesystem::path build, out;
  std::filesystem::path resources;  // empty: none (qvclient then uses the Resources beside its binary)
  bool android = false;
  std::string apkName = "app.apk";
};

inline constexpr const char* kApkAssetPrefix = "assets/";

bool RunPackage(const PackageOptions& options, std::string& error);

}  // namespace qvpack
