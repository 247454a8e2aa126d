// Asset references inside stored assets (sprites, materials, templates) and how they resolve.
//
// A reference is either a name (an asset of the expected type in the same bundle) or an object:
//   {"name": "btn", "type": "Sprite"}                         same bundle
//   {"bundle": "ui_common.assetbundle", "name": "btn"}        an open bundle (a dependency)
//   {"resource": "Textures/btn", "type": "Texture2D"}         the built-in resources
// "type" defaults to what the field expects. A reference to a bundle that is not open fails: a bundle's
// dependencies are opened before it (the bundle loader's order). Main thread only.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace engine {

class AssetBundle;

// `self` is the bundle holding the referring asset (none for built-in resources: then a plain name is
// looked up in the resources too). Returns none and sets `error` when the reference does not resolve.
std::shared_ptr<Object> ResolveAssetRef(const nlohmann::ordered_json& ref, std::string_view expectedType,
                                        AssetBundle* self, std::string& error);

}  // namespace engine
