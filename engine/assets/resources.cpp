/*
 * Turns a resource name and type into a file by trying the type's suffixes in each search folder,
 * then decodes the file and shares the result through a process-wide cache. Locate settles the
 * path and the concrete type, which together form the cache key, so Decode runs only when that key
 * has no live object. UnloadUnusedAssets walks the same cache and takes a shared_ptr count of one
 * to mean that the cache is the last holder.
 */
#include "engine/assets/resources.h"

#include <map>
#include <utility>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_decoders.h"
#include "engine/assets/sprite.h"
#include "engine/core/log.h"
#include "engine/io/file_util.h"

namespace engine {

namespace {

struct Candidate {
  const char* type;
  const char* suffix;
};

// Untyped loads try these in order.
constexpr Candidate kCandidates[] = {
    {"GameObject", ".template.json"},
    {"Material", ".mat.json"},
    {"Sprite", ".sprite.json"},
    {"Texture2D", ".png"},
    {"Texture2D", ".jpg"},
    {"Texture2D", ".jpeg"},
    {"AudioClip", ".wav"},
    {"AudioClip", ".ogg"},
    {"AudioClip", ".flac"},
    {"Font", ".ttf"},
    {"Font", ".otf"},
    {"Font", ".ttc"},
    {"TextAsset", ".txt"},
    {"TextAsset", ".bytes"},
    {"TextAsset", ".json"},
    {"TextAsset", ".lua"},
    {"TextAsset", ".xml"},
    {"TextAsset", ".csv"},
};
// A sprite may also come straight from a picture.
constexpr Candidate kSpritePictures[] = {{"Sprite", ".png"}, {"Sprite", ".jpg"}, {"Sprite", ".jpeg"}};

struct State {
  std::vector<std::string> folders;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Object>> cache;  // (file, type)
};

State& S() {
  static State s;
  return s;
}

bool AnyType(std::string_view t) { return t.empty() || t == "Object"; }

std::vector<Candidate> CandidatesFor(std::string_view type) {
  std::vector<Candidate> out;
  for (const auto& c : kCandidates)
    if (AnyType(type) || type == c.type) out.push_back(c);
  // Pictures come after .sprite.json, so a sprite description beats a picture of the same name in
  // the same folder. Untyped loads skip this list, and "hero.png" then loads as a Texture2D.
  if (type == "Sprite")
    for (const auto& c : kSpritePictures) out.push_back(c);
  return out;
}

// Folder order outranks suffix order: an untyped "ui" takes ui.png from the first folder even if
// the second has ui.template.json. The returned type is the candidate's, so typed and untyped
// loads of one file can share a cache entry.
std::pair<std::string, std::string> Locate(std::string_view name, std::string_view type) {
  if (name.empty()) return {};
  for (const auto& folder : S().folders)
    for (const auto& c : CandidatesFor(type)) {
      std::string path = folder + "/" + std::string(name) + c.suffix;
      if (FileExists(path)) return {path, c.type};
    }
  return {};
}

std::shared_ptr<Object> Decode(const std::string& path, const std::string& type, std::string_view name,
                               std::string& error) {
  auto bytes = ReadAllBytes(path);
  if (!bytes) return (error = bytes.error()), nullptr;
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole name;
  // "ui/icons/ok" becomes "ok".
  const std::string short_name(name.substr(name.find_last_of('/') + 1));
  const bool picture_sprite = type == "Sprite" && !path.ends_with(".sprite.json");
  if (!picture_sprite) return DecodeAsset(type, short_name, bytes.value(), nullptr, error);
  auto tex = std::dynamic_pointer_cast<Texture2D>(DecodeAsset("Texture2D", short_name, bytes.value(), nullptr, error));
  if (!tex) return nullptr;
  auto sprite = Sprite::Create(tex, Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
                               Vector2(0.5f, 0.5f));
  if (sprite) sprite->set_name(short_name);
  return sprite;
}

}  // namespace

void Resources::SetSearchPaths(std::vector<std::string> folders) { S().folders = std::move(folders); }
const std::vector<std::string>& Resources::searchPaths() { return S().folders; }

std::string Resources::FindFile(std::string_view name, std::string_view typeName) {
  return Locate(name, typeName).first;
}

std::shared_ptr<Object> Resources::Load(std::string_view name, std::string_view typeName) {
  auto [path, type] = Locate(name, typeName);
  if (path.empty()) return nullptr;
  // Inserts an empty slot when the key is new, which is why a failed decode erases it again. A
  // std::map reference stays valid while other entries are inserted during Decode.
  auto& slot = S().cache[{path, type}];
  if (slot && !slot->IsDestroyed()) return slot;
  std::string error;
  slot = Decode(path, type, name, error);
  if (!slot) {
    S().cache.erase({path, type});
    Log::Error("resource " + path + ": " + error);
    return nullptr;
  }
  return slot;
}

int Resources::UnloadUnusedAssets() {
  int total = 0;
  // A texture visited before the sprite that holds it survives the first round and goes in the
  // second; a third round that finds nothing ends the loop.
  for (int round;; total += round) {
    round = 0;
    auto& cache = S().cache;
    for (auto it = cache.begin(); it != cache.end();) {
      if (it->second.use_count() == 1) {
        DestroyLoadedObject(*it->second);
        it = cache.erase(it);
        ++round;
      } else {
        ++it;
      }
    }
    for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) round += bundle->ReleaseUnusedAssets();
    round += AssetBundle::ReleaseUnusedOrphans();
    if (round == 0) break;
  }
  return total;
}

void Resources::ClearCache() { S().cache.clear(); }

}  // namespace engine
