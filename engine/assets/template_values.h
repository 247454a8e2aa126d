// JSON to registry values for template fields (template.h describes the accepted forms).
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/reflect.h"

namespace engine {

class AssetBundle;

// A template problem; the message names the node, component and field at fault.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TemplateValueContext {
  AssetBundle* bundle = nullptr;  // for asset references; none: built-in resources
  // Resolves {"$object": path, "component": type} once the tree exists; throws TemplateError.
  std::function<Object*(const nlohmann::ordered_json& ref, const TypeInfo* declared)> findObject;
};

// Throws TemplateError when `j` does not fit `type`.
Value JsonToValue(const nlohmann::ordered_json& j, const FieldType& type, const TemplateValueContext& ctx);
// Whether `j` holds a scene reference anywhere (such fields are set after the whole tree is built).
bool HasSceneRef(const nlohmann::ordered_json& j);
// Scene references can only resolve once the whole tree exists, so fields holding them go in a second pass.
enum class FieldPass { Plain, SceneRefs, All };
// Sets the members of `fields` on `self` (an instance of `type`) that belong to `pass`; throws TemplateError
// naming the field.
void SetFields(void* self, const TypeInfo& type, const nlohmann::ordered_json& fields, const TemplateValueContext& ctx,
               FieldPass pass);

}  // namespace engine
