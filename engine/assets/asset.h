// Asset: the base of every asset type (texture, sprite, clip, font, material, text, template root...).
//
// Lifetime: assets are shared (std::shared_ptr) and owned by the bundle or the built-in resources that
// loaded them. Unloading a bundle with its objects, or collecting unused assets, marks the asset destroyed:
// Refs and IsAlive read it as none although a holder may still keep the memory. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

using Bytes = std::vector<uint8_t>;

// The index's type name for T: T::kTypeName, specialised for types that are not assets themselves.
template <class T>
struct AssetTypeName {
  static constexpr const char* value = T::kTypeName;
};

class Asset : public Object {
 public:
  Asset() = default;
  explicit Asset(std::string name) : Object(std::move(name)) {}

  // Type name as written in bundle indexes ("Texture2D", "Sprite", ...).
  virtual const char* typeName() const = 0;
  // Marks the asset destroyed (bundle unload with objects, unused-asset collection). Idempotent.
  void DestroyAsset() { MarkDestroyed(); }
};

}  // namespace engine
