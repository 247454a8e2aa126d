#include "tools/qvpack/asset_refs.h"

#include <algorithm>

#include "engine/assets/bundle_archive.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template.h"
#include "engine/assets/texture2d.h"

namespace qvpack {

namespace {

// The bundle's lookup rule: the full name or the stem of its last path segment, case-insensitively.
std::string Stem(const std::string& lower) {
  const size_t slash = lower.find_last_of('/');
  std::string s = slash == std::string::npos ? lower : lower.substr(slash + 1);
  const size_t dot = s.find('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

bool TypeFits(const SourceAsset& a, const std::string& want) {
  if (want.empty() || want == "Object" || a.type == want) return true;
  // A picture is filed both as a texture and as a whole-picture sprite.
  return want == engine::Sprite::kTypeName && a.type == engine::Texture2D::kTypeName;
}

bool HasAsset(const SourceBundle& b, const std::string& name, const std::string& type) {
  const std::string want = engine::LowerAssetName(name);
  return std::any_of(b.assets.begin(), b.assets.end(), [&](const SourceAsset& a) {
    const std::string have = engine::LowerAssetName(a.name);
    return TypeFits(a, type) && (have == want || Stem(have) == want);
  });
}

struct RefError {
  std::string why;
};

class RefChecker {
 public:
  RefChecker(const std::vector<SourceBundle>& bundles, const engine::AssetBundleManifest& manifest)
      : bundles_(bundles), manifest_(manifest) {}

  bool Check(const SourceBundle& self, const SourceAsset& a, std::string& error) {
    self_ = &self;
    try {
      if (a.type == engine::Sprite::kTypeName) Resolve(a.json["texture"], engine::Texture2D::kTypeName);
      if (a.type == engine::Material::kTypeName && a.json.contains("textures"))
        for (const auto& [prop, ref] : a.json["textures"].items()) Resolve(ref, engine::Texture2D::kTypeName);
      if (a.type == engine::GameObjectTemplate::kTypeName) Node(a.json);
    } catch (const RefError& e) {
      error = a.file + ": " + e.why;
      return false;
    }
    return true;
  }

 private:
  const SourceBundle* FindBundle(const std::string& name) const {
    const std::string want = engine::LowerAssetName(name);
    for (const auto& b : bundles_)
      if (engine::LowerAssetName(b.name) == want) return &b;
    return nullptr;
  }

  bool IsDependency(const std::string& name) const {
    const std::string want = engine::LowerAssetName(name);
    const auto deps = manifest_.GetAllDependencies(self_->name);
    return std::any_of(deps.begin(), deps.end(), [&](const auto& d) { return engine::LowerAssetName(d) == want; });
  }

  void Resolve(const Json& ref, std::string type) {
    if (ref.is_string()) return Expect(*self_, ref.get<std::string>(), type);
    if (!ref.is_object()) throw RefError{"asset reference " + ref.dump() + " is neither a name nor an object"};
    if (ref.contains("type")) {
      if (!ref["type"].is_string()) throw RefError{"asset reference " + ref.dump() + " has a bad type"};
      type = ref["type"].get<std::string>();
    }
    if (ref.contains("resource")) return;
    if (!ref.contains("name") || !ref["name"].is_string())
      throw RefError{"asset reference " + ref.dump() + " has no name"};
    const std::string name = ref["name"].get<std::string>();
    if (!ref.contains("bundle")) return Expect(*self_, name, type);
    if (!ref["bundle"].is_string()) throw RefError{"asset reference " + ref.dump() + " has a bad bundle"};
    const std::string bundle = ref["bundle"].get<std::string>();
    const SourceBundle* target = FindBundle(bundle);
    // The loader finds open bundles by their full name only.
    if (!target && FindBundle(BundleNameOf(bundle)))
      throw RefError{"refers to bundle \"" + bundle + "\"; write its full name \"" + BundleNameOf(bundle) + "\""};
    if (!target) throw RefError{"refers to bundle " + bundle + ", which this build does not make"};
    if (target != self_ && !IsDependency(target->name))
      throw RefError{"refers to bundle " + target->name + ", which is not among the dependencies of " + self_->name};
    Expect(*target, name, type);
  }

  void Expect(const SourceBundle& b, const std::string& name, const std::string& type) {
    if (HasAsset(b, name, type)) return;
    throw RefError{"refers to " + (type.empty() ? std::string("asset") : type) + " \"" + name + "\", which bundle " +
                   b.name + " does not have"};
  }

  // Field values: only the explicit reference forms count, anything else may be plain data.
  void Value(const Json& v) {
    if (v.is_array()) {
      for (const auto& x : v) Value(x);
      return;
    }
    if (!v.is_object() || v.contains("$object")) return;
    if (v.contains("$asset")) return Resolve(v["$asset"], "");
    if (v.contains("resource") || (v.contains("bundle") && v.contains("name"))) return Resolve(v, "");
    for (const auto& [k, x] : v.items()) Value(x);
  }

  void Node(const Json& node) {
    if (!node.is_object()) throw RefError{"a template node must be a JSON object"};
    if (node.contains("template")) Resolve(node["template"], engine::GameObjectTemplate::kTypeName);
    if (node.contains("components") && node["components"].is_array())
      for (const auto& c : node["components"])
        if (c.is_object() && c.contains("fields")) Value(c["fields"]);
    if (node.contains("children") && node["children"].is_array())
      for (const auto& child : node["children"]) Node(child);
  }

  const std::vector<SourceBundle>& bundles_;
  const engine::AssetBundleManifest& manifest_;
  const SourceBundle* self_ = nullptr;
};

}  // namespace

bool CheckAssetReferences(const std::vector<SourceBundle>& bundles, const engine::AssetBundleManifest& manifest,
                          std::string& error) {
  RefChecker checker(bundles, manifest);
  for (const auto& b : bundles)
    for (const auto& a : b.assets)
      if (!checker.Check(b, a, error)) return false;
  return true;
}

}  // namespace qvpack
