// BundleWriter and ManifestBuilder: build bundle files (the build tool and tests use them).
//
// A bundle is a zip whose entries are stored uncompressed unless compression is asked for, with the
// index "__bundle.json" listing each asset's name, type and entry. The stored form of each type is the
// one asset_decoders.h reads. Write checks the bundle before anything is written (duplicate names, a
// picture that does not decode, a sprite whose texture is not in the bundle, a bad name) and writes the
// file atomically, so a failed write leaves no file behind. Any thread; one writer per thread.
#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/material.h"

namespace engine {

class BundleWriter {
 public:
  using Json = nlohmann::ordered_json;

  explicit BundleWriter(std::string bundleName);

  void SetCompressed(bool deflate) { deflate_ = deflate; }
  // Any type, with its bytes already in the stored form.
  void Add(std::string name, std::string type, Bytes stored);
  void AddText(std::string name, std::string_view text);
  void AddBytes(std::string name, Bytes bytes);                 // a TextAsset of raw bytes
  void AddTexture(std::string name, const Texture2D& texture);  // stored as PNG
  void AddImage(std::string name, Bytes pngOrJpeg);             // stored as given
  // `texture`: an asset reference (asset_ref.h), usually the name of a Texture2D in this bundle.
  void AddSprite(std::string name, Json texture, Rect rect, Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);
  void AddAudio(std::string name, Bytes encoded);
  void AddFont(std::string name, Bytes fontFile);
  // Colours, floats, scale and offset come from `material`; textures are given as references by property.
  void AddMaterial(std::string name, const Material& material, const std::map<std::string, Json>& textures = {});
  void AddTemplate(std::string name, const Json& tree);
  void AddManifest(const AssetBundleManifest& manifest);

  size_t assetCount() const { return assets_.size(); }
  bool WriteToMemory(Bytes& out, std::string& error) const;
  bool WriteToFile(const std::string& path, std::string& error) const;

 private:
  struct Item {
    std::string name, type;
    Bytes stored;
    std::string sprite_texture;  // same-bundle texture a sprite needs, checked on write
  };
  bool Check(std::string& error) const;

  std::string bundle_name_;
  bool deflate_ = false;
  std::vector<Item> assets_;
};

class ManifestBuilder {
 public:
  // Direct dependencies in the order they matter; a bundle with a variant is named "base.variant".
  void AddBundle(std::string name, std::vector<std::string> directDependencies = {}, bool hasVariant = false);
  // Computes the full ordered lists; fails on an unknown dependency or a cycle, naming the bundles.
  bool Build(AssetBundleManifest& out, std::string& error) const;
  // Builds the manifest and writes it as the bundle "StreamingAssets" at `path`.
  bool WriteManifestBundle(const std::string& path, std::string& error) const;

 private:
  struct Bundle {
    std::string name;
    std::vector<std::string> direct;
    bool variant;
  };
  const Bundle* Find(const std::string& name) const;
  bool Closure(const std::string& name, std::vector<std::string>& stack, std::vector<std::string>& out,
               std::string& error) const;
  std::vector<Bundle> bundles_;
};

}  // namespace engine
