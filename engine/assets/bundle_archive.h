// BundleArchive: the container layer of a bundle: a zip (libzip) with the index entry "__bundle.json".
//
// Opening reads and checks the index (every asset has a name, a known type and an entry that exists);
// entry bytes are read on demand and checked against their CRC. Not an engine::Object, so it may be
// opened on the background loader and handed to the main thread; one thread at a time uses it.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

struct zip;

namespace engine {

struct BundleIndexEntry {
  std::string name;   // as written; lookups lower-case it
  std::string type;   // "Texture2D", "Sprite", ...
  std::string entry;  // path of the zip entry holding the asset
};

struct BundleIndex {
  static constexpr const char* kEntryName = "__bundle.json";
  static constexpr int kFormat = 1;
  std::string bundleName;
  std::vector<BundleIndexEntry> assets;
};

// The asset types a bundle may hold, in the spelling of the index.
bool IsKnownAssetType(const std::string& type);
// Asset names match case-insensitively (ASCII): bundles file them lower-cased.
std::string LowerAssetName(std::string_view name);

class BundleArchive {
 public:
  // `error` names the file and what is wrong with it. "<package>!assets/<file>" (a path through an existing
  // package file) opens the bundle stored inside that zip package.
  static std::unique_ptr<BundleArchive> OpenFile(const std::string& path, std::string& error);
  static std::unique_ptr<BundleArchive> OpenMemory(std::shared_ptr<const Bytes> bytes, std::string& error);
  ~BundleArchive();
  BundleArchive(const BundleArchive&) = delete;
  BundleArchive& operator=(const BundleArchive&) = delete;

  const BundleIndex& index() const { return index_; }
  // The file path, or "<memory>" for a bundle opened from bytes.
  const std::string& label() const { return label_; }
  // Reads a whole entry; false with `error` (entry name and cause) when missing or corrupt.
  bool Read(const std::string& entry, Bytes& out, std::string& error) const;

 private:
  BundleArchive(zip* archive, std::string label, std::shared_ptr<const Bytes> bytes);
  static std::unique_ptr<BundleArchive> OpenBytes(std::shared_ptr<const Bytes> bytes, const std::string& label,
                                                  std::string& error);
  static std::unique_ptr<BundleArchive> Finish(std::unique_ptr<BundleArchive> a, std::string& error);
  bool ParseIndex(std::string& error);

  zip* zip_;
  std::string label_;
  std::shared_ptr<const Bytes> bytes_;  // backs a memory bundle for its whole life
  BundleIndex index_;
};

}  // namespace engine
