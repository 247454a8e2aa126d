/*
 * Prints the contents of one bundle file as text. ListBundle opens the archive through Open, which
 * also tries the scrambled form, then prints the index and finally expands each manifest asset
 * with ListManifest. Output is written as it goes, so a manifest that fails to parse leaves the
 * asset lines already printed.
 */
#include "tools/qvpack/list.h"

#include <memory>

#include "assets/encrypt_util.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/bundle_archive.h"
#include "engine/io/file_util.h"

namespace qvpack {

namespace {

// Tries the file as it is first; the key matters only when that fails and the file exists. The XOR
// is applied to a copy in memory, so the file stays unchanged.
std::unique_ptr<engine::BundleArchive> Open(const std::string& path, const std::string& key, bool& scrambled,
                                            std::string& error) {
  scrambled = false;
  auto archive = engine::BundleArchive::OpenFile(path, error);
  if (archive || key.empty() || !engine::FileExists(path)) return archive;
  auto bytes = engine::ReadAllBytes(path);
  if (!bytes) return nullptr;
  auto data = std::make_shared<engine::Bytes>(std::move(bytes).value());
  EncryptUtil::packXor(*data, key);
  std::string ignored;
  archive = engine::BundleArchive::OpenMemory(data, ignored);
  scrambled = archive != nullptr;
  return archive;  // when neither form opens, `error` keeps the plain file's reason
}

// The manifest is stored as JSON, so its bytes are read whole and parsed before anything is
// printed.
bool ListManifest(const engine::BundleArchive& a, const engine::BundleIndexEntry& e, std::ostream& out,
                  std::string& error) {
  engine::Bytes raw;
  if (!a.Read(e.entry, raw, error)) return false;
  engine::AssetBundleManifest m;
  if (!m.FromJson(std::string(raw.begin(), raw.end()), error)) return false;
  out << "bundles:\n";
  for (const auto& b : m.GetAllAssetBundles()) {
    out << b << ":";
    for (const auto& d : m.GetAllDependencies(b)) out << " " << d;
    out << "\n";
  }
  const auto variants = m.GetAllAssetBundlesWithVariant();
  if (!variants.empty()) {
    out << "variants:";
    for (const auto& v : variants) out << " " << v;
    out << "\n";
  }
  return true;
}

}  // namespace

bool ListBundle(const std::string& path, const std::string& key, std::ostream& out, std::string& error) {
  bool scrambled = false;
  auto archive = Open(path, key, scrambled, error);
  if (!archive) return false;
  const auto& index = archive->index();
  out << "bundle " << index.bundleName << (scrambled ? " (scrambled Lua bundle)" : "") << "\n";
  for (const auto& e : index.assets) out << e.name << "\t" << e.type << "\n";
  // A second pass, so the manifest details follow the complete asset list.
  for (const auto& e : index.assets)
    if (e.type == engine::AssetBundleManifest::kTypeName && !ListManifest(*archive, e, out, error)) return false;
  return true;
}

}  // namespace qvpack
