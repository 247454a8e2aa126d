/*
 * Publishes a finished build to a server folder: read and check, then sign, then write. RunUpdate
 * loads the build's text files, applies the caller's overrides and makes both signatures in
 * memory. Only then does it touch the server, first the version folder, then the version file.
 * Each helper returns false with the error set, and the run stops at the first failure.
 */
#include "tools/qvpack/update.h"

#include "assets/update_signature.h"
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

// Appends to out without clearing it, so the caller empties the list first. An entry without a
// colon gets the build version: "beta" with build "7" becomes "beta:7", while "beta:5" stays.
bool ReviewEntries(const std::vector<std::string>& given, const std::string& build, std::vector<std::string>& out,
                   std::string& error) {
  for (const std::string& r : given) {
    std::string entry = r.find(':') == std::string::npos ? r + ":" + build : r;
    const std::string channel = entry.substr(0, entry.find(':'));
    bool bad = channel.empty();
    // The completed entry is checked, so an appended build version that ends in a line break is
    // refused too. The unsigned type keeps bytes from 0x80 up from counting as control characters.
    for (unsigned char c : entry) bad = bad || c < ' ' || c == 0x7f || c == '|';
    if (bad)
      return (error = "review entry \"" + r + "\" must be sub-channel:build version without '|' or line breaks"), false;
    out.push_back(std::move(entry));
  }
  return true;
}

// The signature file text of `bytes`, or "" when no key is given.
bool Signature(const std::string& keyPem, const std::string& bytes, std::string& out, std::string& error) {
  out.clear();
  if (keyPem.empty()) return true;
  std::optional<std::string> sig = SignDetached(keyPem, bytes, &error);
  if (!sig) return false;
  out = std::move(*sig);
  return true;
}

// Commit runs only after the last write succeeded, since && stops at the first failure.
bool CopyVersionFolder(const fs::path& build, const std::string& filesText, const std::string& filesSig,
                       const std::vector<ResourceFile>& entries, const fs::path& target, std::string& error) {
  StagedDir staged;
  const auto earlier = [](const fs::path& dir) { return engine::FileExists(dir / kFilesTxt); };
  if (!staged.Begin(target, "version folder", earlier, error)) return false;
  for (const auto& e : entries) {
    const fs::path to = staged.path() / e.path;
    if (auto st = engine::CreateDirectories(to.parent_path()); !st) return (error = st.error()), false;
    if (auto st = engine::CopyFile(build / e.path, to); !st) return (error = st.error()), false;
  }
  if (!filesSig.empty() &&
      !WriteFileUnder(staged.path(), std::string(kFilesTxt) + std::string(kSignatureSuffix), filesSig, error))
    return false;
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
  // Channels listed in the build's own version.txt are dropped; only the reviews given for this
  // run are published.
  v.channels.clear();
  // Checked after the override, because the result names a folder below, whether it came from the
  // option or the build.
  if (std::string why = CheckGameVersion(v.gameVersion); !why.empty()) return (error = why), false;
  if (!ReviewEntries(o.reviews, build_version, v.channels, error)) return false;
  std::string key;
  if (!o.signKey.empty()) {
    if (!ReadText(o.signKey, key, error)) return false;
    // Signing an empty text tries the key early, while the error can still name the key file.
    if (std::string probe; !Signature(key, "", probe, error)) return (error = o.signKey.string() + ": " + error), false;
  }
  // Set before the writes, so it can hold text even when the function returns false. The same
  // string is signed and written, which keeps the signature matched to the bytes.
  versionLine = FormatVersionFile(v);
  std::string files_sig, version_sig;
  if (!Signature(key, files_text, files_sig, error) || !Signature(key, versionLine, version_sig, error)) return false;
  if (auto st = engine::CreateDirectories(o.server); !st) return (error = st.error()), false;
  if (!CopyVersionFolder(o.build, files_text, files_sig, entries, o.server / v.gameVersion, error)) return false;
  const fs::path versionSigFile = o.server / (std::string(kVersionTxt) + std::string(kSignatureSuffix));
  if (!version_sig.empty()) {
    if (auto st = engine::WriteAtomic(versionSigFile, version_sig); !st) return (error = st.error()), false;
  } else if (engine::FileExists(versionSigFile)) {
    // An unsigned release must not leave the last release's signature beside its new version file.
    if (auto st = engine::DeleteRecursive(versionSigFile); !st) return (error = st.error()), false;
  }
  if (auto st = engine::WriteAtomic(o.server / kVersionTxt, versionLine); !st) return (error = st.error()), false;
  return true;
}

}  // namespace qvpack
