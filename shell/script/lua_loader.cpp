/*
 * Turns scrambled Lua bundles into search bundles for the script state. AddBundle drives the rest:
 * BundlePath locates the file, its bytes are unscrambled in memory and kept as a copy on disk, and
 * the bundle opened from that copy is filed under SearchKey's short name. bundles_ shares
 * ownership of the open bundles, while the lookup callbacks hold weak references and so keep none
 * alive.
 */
#include "shell/script/lua_loader.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "assets/encrypt_util.h"
#include "data/util.h"
#include "engine/assets/text_asset.h"
#include "engine/io/file_util.h"
#include "engine/platform/application.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // Goes through unsigned char because tolower is undefined for the negative values that non-ASCII
  // bytes have where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return out;
}

void EraseAll(std::string& s, std::string_view what) {
  // `what` must not be empty, or the loop would never end. Searching resumes at the cut, so a
  // match formed across it stays: "lualua//" without "lua/" leaves "lua/".
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

}  // namespace

LuaLoader::LuaLoader() {
  SetBundleMode(true);
  // Comes after the mode is set, so whoever reads the current source finds it in bundle mode.
  SetCurrent(this);
}

LuaLoader::~LuaLoader() {
  // Closed explicitly, since a caller of Bundle() may still share ownership and keep the object
  // alive.
  for (auto& [key, bundle] : bundles_)
    if (bundle) bundle->Unload(false);
}

std::string LuaLoader::DataRoot() { return Util::LocalDataRoot(); }

void LuaLoader::SetDataRoot(std::string root) { Util::SetDataRootOverride(std::move(root)); }

std::string LuaLoader::SearchKey(std::string_view bundleName) {
  // Lower-cased first, so a name in any case finds the key its lower-cased file registers.
  std::string key = Lower(bundleName);
  // Matches anywhere, not just at the start: "lua/mylua/x.assetbundle" gives "myx".
  EraseAll(key, "lua/");
  EraseAll(key, ".assetbundle");
  return key;
}

std::string LuaLoader::BundlePath(std::string_view bundleName, const std::string& dataRoot) {
  const std::string name = Lower(bundleName);
  const auto slash = name.find('/');
  if (slash == std::string::npos) throw std::invalid_argument("LuaLoader.AddBundle: no '/' in " + name);
  const auto end = name.find('/', slash + 1);
  const std::string file = name.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
  const auto dot = file.find('.');
  if (dot == std::string::npos) throw std::invalid_argument("LuaLoader.AddBundle: no '.' in the file name of " + name);
  // Only the first two dot-separated parts of the file segment are kept: "lua/a.b.c/d" becomes
  // "lua/a.b/d".
  const auto dot2 = file.find('.', dot + 1);
  const std::string rebuilt =
      file.substr(0, dot) + "." + file.substr(dot + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot - 1);
  // The root is joined as it stands, so it must end with a separator.
  return dataRoot + name.substr(0, slash + 1) + rebuilt + (end == std::string::npos ? "" : name.substr(end));
}

void LuaLoader::AddBundle(std::string_view bundleName) {
  const std::string path = BundlePath(bundleName, DataRoot());
  // Returns before bundles_ is touched, so a bundle already registered under the key stays.
  if (!engine::FileExists(path)) return;
  auto read = engine::ReadAllBytes(path);
  if (!read.ok()) throw std::runtime_error("LuaLoader.AddBundle: " + read.error());
  std::vector<uint8_t> bytes = std::move(read.value());
  // Works in place: from here on `bytes` is the plain content, while the file at `path` keeps its
  // scrambled form.
  EncryptUtil::packXor(bytes);

  // BundlePath has made sure of a dot in the path, so rfind cannot miss.
  const std::string copy = path.substr(0, path.rfind('.')) + ".bytes";
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The copy is derived: every start compares it in full with the freshly unscrambled bundle, which
  // catches a stale, truncated or damaged copy and costs a read instead of a write. So it needs no
  // flush; it is still written beside and renamed over, so a bundle open on the old copy reads it intact.
  if (!engine::FileHolds(copy, content)) {
    engine::IoStatus written = engine::WriteAtomic(copy, content, engine::Durability::Unflushed);
    if (!written.ok()) throw std::runtime_error("LuaLoader.AddBundle: cannot write " + copy + ": " + written.error());
  }
  std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromFile(copy);
  if (!bundle) return;

  const std::string key = SearchKey(bundleName);
  // If the opened bundle is the very object already held, unloading it would close what is about
  // to be registered.
  if (auto old = bundles_.find(key); old != bundles_.end() && old->second && old->second != bundle)
    old->second->Unload(false);
  bundles_[key] = bundle;
  std::weak_ptr<engine::AssetBundle> weak = bundle;
  AddSearchBundle(key, [weak](const std::string& asset) -> std::optional<std::string> {
    auto b = weak.lock();
    // Both tests are needed: the lock fails once the last owner is gone, but an unloaded bundle
    // can live on while someone still holds it.
    if (!b || b->isUnloaded()) return std::nullopt;
    auto text = b->LoadAsset<engine::TextAsset>(asset);
    if (!text) return std::nullopt;
    return text->text();
  });
}

std::shared_ptr<engine::AssetBundle> LuaLoader::Bundle(const std::string& key) const {
  auto it = bundles_.find(key);
  return it == bundles_.end() ? nullptr : it->second;
}
