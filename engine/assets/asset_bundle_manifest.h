// AssetBundleManifest: every bundle of a build with its full dependency list, and the bundles that come
// in variants ("name.variant"). Stored as the one asset of the manifest bundle "StreamingAssets".
//
// Dependency lists are complete (direct and indirect) and ordered: each direct dependency in the order it
// was declared, followed by its own list, each bundle once. Build with ManifestBuilder (bundle_writer.h).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

class AssetBundleManifest : public Asset {
 public:
  static constexpr const char* kTypeName = "AssetBundleManifest";
  // The asset's name inside the manifest bundle, and the manifest bundle's name.
  static constexpr const char* kAssetName = "AssetBundleManifest";
  static constexpr const char* kBundleName = "StreamingAssets";

  AssetBundleManifest() : Asset(kAssetName) {}

  const char* typeName() const override { return kTypeName; }
  // Empty for an unknown bundle.
  std::vector<std::string> GetAllDependencies(const std::string& bundle) const;
  std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
  // In build order.
  std::vector<std::string> GetAllAssetBundles() const { return order_; }
  std::vector<std::string> GetAllAssetBundlesWithVariant() const { return variants_; }

  // The stored form: {"bundles":[{"name":..,"dependencies":[..],"direct":[..]}..],"variants":[..]}.
  std::string ToJson() const;
  // False (manifest unchanged, `error` set) when the text is not such an object.
  bool FromJson(const std::string& text, std::string& error);

  // Used by ManifestBuilder; `all` must already be the complete ordered list.
  void SetBundle(const std::string& name, std::vector<std::string> direct, std::vector<std::string> all);
  void SetVariants(std::vector<std::string> v) { variants_ = std::move(v); }

 private:
  struct Entry {
    std::vector<std::string> direct, all;
  };
  std::vector<std::string> order_;
  std::map<std::string, Entry> bundles_;
  std::vector<std::string> variants_;
};

}  // namespace engine
