// `qvpack update`: puts a build on an update-server folder as one game version.
//
//   SERVER/version.txt             package version|game version[|sub-channel:build version ...]
//   SERVER/<game version>/files.txt and every file it lists, at its relative path
//
// Other version folders already on the server stay. The version folder is staged and moved into place
// before version.txt is replaced, so a client never reads a version.txt whose folder is missing or
// half-copied. The build's files are checked against its files.txt first. Main thread only.
//
// With a signing key, "files.txt.sig" is staged with its list and "version.txt.sig" is written just
// before "version.txt": detached signatures of the exact bytes served (assets/update_signature.h). The
// key is read and checked before anything is written.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvpack {

struct UpdateOptions {
  std::filesystem::path build, server;
  std::optional<int64_t> packageVersion;  // default: the build's version.txt
  std::optional<std::string> gameVersion;
  // "sub-channel:build version", or a bare sub-channel meaning that sub-channel with this build's
  // buildversion.txt: builds under store review that must not update.
  std::vector<std::string> reviews;
  std::filesystem::path signKey;  // an Ed25519 private key (PEM); empty: no signatures
};

bool RunUpdate(const UpdateOptions& options, std::string& versionLine, std::string& error);

}  // namespace qvpack
