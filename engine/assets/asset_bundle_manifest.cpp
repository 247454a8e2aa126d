/*
 * Answers dependency queries for the bundles of a build and converts the manifest to and from
 * JSON. order_ keeps the names in the order they were added and bundles_ keeps their lists;
 * SetBundle updates both together, and FromJson fills a manifest through it.
 */
#include "engine/assets/asset_bundle_manifest.h"

#include <nlohmann/json.hpp>

#include "engine/io/json_limits.h"

namespace engine {

using Json = nlohmann::ordered_json;

std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
  auto it = bundles_.find(bundle);
  return it == bundles_.end() ? std::vector<std::string>() : it->second.all;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
  auto it = bundles_.find(bundle);
  return it == bundles_.end() ? std::vector<std::string>() : it->second.direct;
}

void AssetBundleManifest::SetBundle(const std::string& name, std::vector<std::string> direct,
                                    std::vector<std::string> all) {
  // Checked before the next line creates the key, so a name enters order_ once. Setting a known
  // bundle again replaces its lists and keeps its place.
  if (!bundles_.count(name)) order_.push_back(name);
  bundles_[name] = Entry{std::move(direct), std::move(all)};
}

std::string AssetBundleManifest::ToJson() const {
  Json bundles = Json::array();
  for (const auto& name : order_) {
    // at() throws for a missing key, so each name in order_ must have an entry.
    const Entry& e = bundles_.at(name);
    bundles.push_back({{"name", name}, {"direct", e.direct}, {"dependencies", e.all}});
  }
  Json doc = {{"bundles", bundles}, {"variants", variants_}};
  return doc.dump(1);
}

namespace {

// A missing key counts as success and leaves `out` alone. On failure `out` may already hold the
// strings before the bad one.
bool StringList(const Json& j, const char* key, std::vector<std::string>& out) {
  if (!j.contains(key)) return true;
  const Json& list = j[key];
  if (!list.is_array()) return false;
  for (const auto& s : list) {
    if (!s.is_string()) return false;
    out.push_back(s.get<std::string>());
  }
  return true;
}

}  // namespace

bool AssetBundleManifest::FromJson(const std::string& text, std::string& error) {
  bool tooDeep = false;
  Json doc = ParseJsonLimited<Json>(text, tooDeep);
  if (tooDeep) {
    error = "manifest: " + JsonTooDeepMessage();
    return false;
  }
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_array()) {
    error = "manifest is not a JSON object with a \"bundles\" list";
    return false;
  }
  // Parsing fills a separate manifest, so an error halfway through leaves this one untouched.
  AssetBundleManifest parsed;
  for (const auto& b : doc["bundles"]) {
    Entry e;
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string() || !StringList(b, "direct", e.direct) ||
        !StringList(b, "dependencies", e.all)) {
      error = "manifest has a malformed bundle entry";
      return false;
    }
    parsed.SetBundle(b["name"].get<std::string>(), std::move(e.direct), std::move(e.all));
  }
  if (!StringList(doc, "variants", parsed.variants_)) {
    error = "manifest \"variants\" is not a list of names";
    return false;
  }
  // Reached after all checks have passed.
  order_ = std::move(parsed.order_);
  bundles_ = std::move(parsed.bundles_);
  variants_ = std::move(parsed.variants_);
  return true;
}

}  // namespace engine
