// Resources: the built-in resources shipped beside the application, loaded by name, and the engine's
// collection of assets nothing uses any more.
//
// Search folders are tried in order (the application's Resources/ first, then the one installed beside
// the binary); within a folder a name maps to files by type:
//   GameObject  <name>.template.json          Material   <name>.mat.json
//   Sprite      <name>.sprite.json, or a picture (whole texture, pivot at the centre)
//   Texture2D   <name>.png, .jpg, .jpeg       AudioClip  <name>.wav, .ogg, .flac
//   Font        <name>.ttf, .otf, .ttc        TextAsset  <name>.txt, .bytes, .json, .lua, .xml, .csv
// An untyped load tries the types in that order. Loaded resources are cached and shared. A missing
// resource gives none quietly; a file that is there but broken gives none and logs an error naming it.
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

class Resources {
 public:
  static void SetSearchPaths(std::vector<std::string> folders);
  static const std::vector<std::string>& searchPaths();

  // `typeName` as in AssetBundle::LoadAsset ("" or "Object": any type).
  static std::shared_ptr<Object> Load(std::string_view name, std::string_view typeName = "");
  template <class T>
  static std::shared_ptr<T> Load(std::string_view name) {
    return std::dynamic_pointer_cast<T>(Load(name, AssetTypeName<T>::value));
  }
  // The file a load would read, or "" when no folder has it.
  static std::string FindFile(std::string_view name, std::string_view typeName = "");

  // Drops cached resources and bundle-loaded assets that only their owner still holds, marking them
  // destroyed; repeats until nothing more goes (a sprite keeps its texture until the sprite goes).
  // Returns how many were released.
  static int UnloadUnusedAssets();
  // Forgets every cached resource without destroying it (tests, shutdown).
  static void ClearCache();
};

}  // namespace engine
