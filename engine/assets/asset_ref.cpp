/*
 * Turns a JSON reference into an asset object by choosing where to look: an open bundle or the
 * built-in resources. ResolveAssetRef checks the shape of the reference and settles type and
 * place, then FromBundle or FromResources does the lookup and words the error when nothing is
 * found. On success the error string is not written here, so the returned pointer is what tells
 * the outcome.
 */
#include "engine/assets/asset_ref.h"

#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources.h"
#include "engine/io/json_limits.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

std::string Describe(const Json& ref) { return JsonExcerpt(ref); }

std::shared_ptr<Object> FromBundle(AssetBundle& bundle, const std::string& name, const std::string& type,
                                   std::string& error) {
  auto obj = bundle.LoadAsset(name, type);
  if (!obj) error = "no " + type + " \"" + name + "\" in bundle " + bundle.bundleName();
  return obj;
}

std::shared_ptr<Object> FromResources(const std::string& name, const std::string& type, std::string& error) {
  auto obj = Resources::Load(name, type);
  if (!obj) error = "no " + type + " \"" + name + "\" in the built-in resources";
  return obj;
}

}  // namespace

std::shared_ptr<Object> ResolveAssetRef(const Json& ref, std::string_view expectedType, AssetBundle* self,
                                        std::string& error) {
  std::string type(expectedType);
  if (ref.is_string()) {
    const std::string name = ref.get<std::string>();
    return self ? FromBundle(*self, name, type, error) : FromResources(name, type, error);
  }
  if (!ref.is_object()) {
    error = "asset reference " + Describe(ref) + " is neither a name nor an object";
    return nullptr;
  }
  // A type written in the reference replaces the expected one without being compared with it, so a
  // caller that needs a certain class has to check the result.
  if (ref.contains("type")) {
    if (!ref["type"].is_string()) return (error = "asset reference " + Describe(ref) + " has a bad type"), nullptr;
    type = ref["type"].get<std::string>();
  }
  // A string "resource" wins over "name" and "bundle"; a value of another kind is passed over and
  // the lookup goes on by name.
  if (ref.contains("resource") && ref["resource"].is_string())
    return FromResources(ref["resource"].get<std::string>(), type, error);
  if (!ref.contains("name") || !ref["name"].is_string()) {
    error = "asset reference " + Describe(ref) + " has no name";
    return nullptr;
  }
  const std::string name = ref["name"].get<std::string>();
  if (!ref.contains("bundle")) return self ? FromBundle(*self, name, type, error) : FromResources(name, type, error);
  if (!ref["bundle"].is_string()) return (error = "asset reference " + Describe(ref) + " has a bad bundle"), nullptr;
  const std::string bundle_name = ref["bundle"].get<std::string>();
  // A reference that spells out its own bundle, in whatever letter case, is served by self without
  // a search of the open bundles.
  if (self && LowerAssetName(self->bundleName()) == LowerAssetName(bundle_name))
    return FromBundle(*self, name, type, error);
  auto bundle = AssetBundle::FindLoaded(bundle_name);
  if (!bundle) {
    error = "asset reference to bundle " + bundle_name + ", which is not open";
    return nullptr;
  }
  return FromBundle(*bundle, name, type, error);
}

}  // namespace engine
