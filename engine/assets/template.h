// Templates: object trees stored as JSON (bundle assets of type "GameObject", built-in resources
// "<name>.template.json") and scene files of root objects.
//
// A node:
//   {"name": "Panel", "tag": "Untagged", "layer": 5, "active": true,
//    "components": [{"type": "engine.Transform", "fields": {"localPosition": [0, 10, 0]}},
//                   {"type": "Demo.Door", "fields": {"speed": 2, "icon": "btn", "target": {"$object": "Child"}}}],
//    "children": [node, ...]}
// or a nested template: {"template": ref, "name": ..., "active": ..., "components": [...]} which clones the
// referenced template (same bundle, a dependency bundle, or the built-in resources) and patches its
// components' fields (adding components it lacks).
// Components are created through the type registry by full or short name; the Transform entry (or a
// Transform subclass) sets up the object's own transform. Field values follow the field's declared kind:
// numbers, strings, enum member names, [x, y(, z(, w))] for vectors, colours, quaternions and rects,
// arrays for lists, objects for dictionaries and registered classes ("$type" picks a derived class). A
// field holding an engine object takes an asset reference (asset_ref.h, or {"$asset": ref}) or a scene
// reference {"$object": "path/below/the/root", "component": "Type"} to an object of the same tree.
// Anything unknown or ill-typed (component type, field, value) fails the whole template with an error
// naming it; no half-built tree is handed out.
//
// Template trees live outside the scene (no lifecycle) until Instantiate clones them. A bundle template
// lives as long as the bundle's other assets (asset_bundle.h): Unload(true) destroys it at once, while
// after Unload(false) it stays until unused-asset collection finds no holder besides the orphan list;
// a holder handed only the pointer keeps it through GameObject::templateOwner(). Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

class AssetBundle;
class GameObject;

struct GameObjectTemplate {
  static constexpr const char* kTypeName = "GameObject";
};
template <>
struct AssetTypeName<GameObject> {
  static constexpr const char* value = GameObjectTemplate::kTypeName;
};

// Builds the template tree from its JSON; none with `error` when it is malformed.
std::shared_ptr<Object> DecodeTemplate(const std::string& name, const Bytes& bytes, AssetBundle* bundle,
                                       std::string& error);
std::shared_ptr<GameObject> BuildTemplate(const std::string& json, AssetBundle* bundle, std::string& error);

// Scene files: {"scene": "Main", "roots": [node, ...]}; references resolve against the built-in resources
// and open bundles. Cross-root scene references are not kept (each root is cloned on its own).
class SceneFile {
 public:
  // Builds every root into the active scene (Awake/OnEnable as for Instantiate). False with `error`
  // naming the file when it cannot be read or a root is bad; then nothing is added to the scene.
  static bool Instantiate(const std::string& path, std::string& error);
  // Makes SceneManager::LoadScene(name) find "<name>.scene.json" in the built-in resources' folders.
  static void UseResourcesAsSceneProvider();
};

}  // namespace engine
