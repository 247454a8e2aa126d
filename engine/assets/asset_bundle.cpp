/*
 * Opens bundles, finds their entries by name and decodes them on demand, caching each result under
 * its index position. An opened archive goes through Adopt, which adds a weak reference to a
 * process-wide list. A load goes through Find and then LoadEntry, which reads the archive and
 * passes this bundle to DecodeAsset for resolving references. Unload(false) moves cached assets
 * that are still alive to a shared orphan list, which ReleaseUnusedOrphans later empties of those
 * nobody else holds.
 */
#include "engine/assets/asset_bundle.h"

#include <algorithm>

#include "engine/assets/asset_decoders.h"
#include "engine/assets/background_loader.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene.h"

namespace engine {

namespace {

// The references are weak so that this list does not keep a bundle alive. Dead entries stay until
// DropExpired runs.
std::vector<std::weak_ptr<AssetBundle>>& Loaded() {
  static std::vector<std::weak_ptr<AssetBundle>> list;
  return list;
}

// Assets of bundles closed with Unload(false): they outlive the bundle until collected as unused or
// destroyed. Never freed at exit, so no template tree is torn down after the scene is gone.
std::vector<AssetBundle::Held>& Orphans() {
  static auto* list = new std::vector<AssetBundle::Held>();
  return *list;
}

// Also drops bundles that were unloaded while a caller still holds them; their pointer locks, but
// they no longer count as open.
void DropExpired() {
  auto& list = Loaded();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const auto& w) {
                              auto b = w.lock();
                              return !b || b->isUnloaded();
                            }),
             list.end());
}

bool AnyType(std::string_view t) { return t.empty() || t == "Object"; }

// Cuts at the first dot after the last slash: "assets/ui/icon.png" gives "icon" and "a/b.tar.gz"
// gives "b". A name that starts with a dot, such as ".cfg", is kept whole.
std::string Stem(const std::string& lower_name) {
  const size_t slash = lower_name.find_last_of('/');
  std::string s = slash == std::string::npos ? lower_name : lower_name.substr(slash + 1);
  const size_t dot = s.find('.');
  return dot == std::string::npos || dot == 0 ? s : s.substr(0, dot);
}

// Lands on the main thread one RunPending later than a plain Post, so work started during a frame
// always completes on a later frame.
void PostNextFrame(std::function<void()> job) {
  MainThread::Post([job = std::move(job)]() mutable { MainThread::Post(std::move(job)); });
}

}  // namespace

// An asset is just marked, so its memory stays with whoever shares it, while a game object's tree
// is torn down at once. An object of neither kind is left as it is.
void DestroyLoadedObject(Object& obj) {
  if (auto* asset = dynamic_cast<Asset*>(&obj)) {
    asset->DestroyAsset();
  } else if (dynamic_cast<GameObject*>(&obj)) {
    DestroyImmediate(&obj);  // a template tree; its shared_ptr deleter then finds it gone
  }
}

// The archive must not be null. The base reads the name before the pointer is moved, and label_
// reads archive_ because the parameter is empty by then; this relies on archive_ being declared
// before label_.
AssetBundle::AssetBundle(std::shared_ptr<BundleArchive> archive)
    : Object(archive->index().bundleName), archive_(std::move(archive)), label_(archive_->label()) {
  // This copy outlives the archive, so the bundle's name can still be read after Unload. Find
  // returns pointers into it and the maps store positions in it, so its asset list must not change
  // afterwards.
  index_ = archive_->index();
  for (size_t i = 0; i < index_.assets.size(); ++i) {
    const std::string lower = LowerAssetName(index_.assets[i].name);
    by_name_.emplace(lower, i);
    const std::string stem = Stem(lower);
    if (stem != lower) by_stem_.emplace(stem, i);
  }
}

AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::Adopt(std::shared_ptr<BundleArchive> archive) {
  // The constructor is private, so make_shared cannot call it. Shared ownership is needed for
  // weak_from_this in LoadAssetAsync.
  auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle(std::move(archive)));
  DropExpired();
  Loaded().push_back(bundle);
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFileError(const std::string& path, std::string& error) {
  auto archive = BundleArchive::OpenFile(path, error);
  return archive ? Adopt(std::move(archive)) : nullptr;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
  std::string error;
  auto b = LoadFromFileError(path, error);
  if (!b) Log::Error(error);
  return b;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemoryError(Bytes bytes, std::string& error) {
  auto archive = BundleArchive::OpenMemory(std::make_shared<const Bytes>(std::move(bytes)), error);
  return archive ? Adopt(std::move(archive)) : nullptr;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(Bytes bytes) {
  std::string error;
  auto b = LoadFromMemoryError(std::move(bytes), error);
  if (!b) Log::Error(error);
  return b;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  // Just the archive is opened in the background. Adopt touches the unlocked list of bundles, so
  // it waits for the main thread job.
  BackgroundLoader::Run([request, path] {
    auto error = std::make_shared<std::string>();
    std::shared_ptr<BundleArchive> archive = BundleArchive::OpenFile(path, *error);
    PostNextFrame([request, archive, error]() mutable {
      if (archive) {
        request->bundle_ = Adopt(std::move(archive));
      } else {
        request->error_ = *error;
        Log::Error(*error);
      }
      // Comes after bundle_ or error_ is set, so code that reacts to completion finds the result
      // in place.
      request->Complete();
    });
  });
  return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
  DropExpired();
  std::vector<std::shared_ptr<AssetBundle>> out;
  for (auto& w : Loaded())
    if (auto b = w.lock()) out.push_back(std::move(b));
  return out;
}

std::shared_ptr<AssetBundle> AssetBundle::FindLoaded(std::string_view bundleName) {
  const std::string want = LowerAssetName(bundleName);
  auto all = GetAllLoadedAssetBundles();
  // Adopt appends, so walking backwards meets the newest bundle first.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (LowerAssetName((*it)->bundleName()) == want) return *it;
  return nullptr;
}

// Full names are tried before stems, and a full name of the wrong type does not stop the stem
// search. Equal keys come out of the multimap in no promised order, so the lowest index position
// is picked by hand. With "ui/icon.png" (Texture2D) at 4 and "art/icon.png" (Sprite) at 7, "icon"
// gives 4 for any type and 7 for "Sprite".
const BundleIndexEntry* AssetBundle::Find(std::string_view name, std::string_view typeName) const {
  const std::string key = LowerAssetName(name);
  for (const auto* map : {&by_name_, &by_stem_}) {
    const BundleIndexEntry* best = nullptr;
    size_t best_pos = SIZE_MAX;
    auto [lo, hi] = map->equal_range(key);
    for (auto it = lo; it != hi; ++it) {
      const auto& e = index_.assets[it->second];
      if ((AnyType(typeName) || e.type == typeName) && it->second < best_pos) best = &e, best_pos = it->second;
    }
    if (best) return best;
  }
  return nullptr;
}

bool AssetBundle::Contains(std::string_view name) const { return !isUnloaded() && Find(name, "") != nullptr; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  if (isUnloaded()) return out;
  for (const auto& e : index_.assets) out.push_back(LowerAssetName(e.name));
  return out;
}

std::shared_ptr<Object> AssetBundle::LoadEntry(const BundleIndexEntry& e) {
  // `e` must be an element of index_.assets, not a copy, or this subtraction gives no valid
  // position.
  const size_t pos = static_cast<size_t>(&e - index_.assets.data());
  // An asset destroyed elsewhere fails the alive test and is decoded again; its old record is then
  // overwritten below.
  if (auto it = loaded_.find(pos); it != loaded_.end() && it->second.alive) return it->second.obj;
  const std::string what = "bundle " + label_ + ": asset \"" + e.name + "\" (" + e.type + "): ";
  // The insert fails when this entry is already being decoded further up the call stack. Giving
  // none here stops the recursion.
  if (!loading_.insert(pos).second) {
    Log::Error(what + "refers to itself");
    return nullptr;
  }
  Bytes bytes;
  std::string error;
  std::shared_ptr<Object> obj;
  if (archive_->Read(e.entry, bytes, error)) obj = DecodeAsset(e.type, e.name, bytes, this, error);
  // Done on failure too; otherwise the next attempt at this entry would be taken for a reference
  // to itself.
  loading_.erase(pos);
  if (!obj) {
    Log::Error(what + error);
    return nullptr;
  }
  loaded_[pos] = Held{obj, Ref<Object>(obj.get())};
  return obj;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view name, std::string_view typeName) {
  if (isUnloaded()) return nullptr;
  const BundleIndexEntry* e = Find(name, typeName);
  return e ? LoadEntry(*e) : nullptr;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(std::string_view typeName) {
  std::vector<std::shared_ptr<Object>> out;
  if (isUnloaded()) return out;
  for (const auto& e : index_.assets)
    if (AnyType(typeName) || e.type == typeName)
      if (auto obj = LoadEntry(e)) out.push_back(std::move(obj));
  return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, std::string_view typeName) {
  auto request = std::make_shared<AssetBundleRequest>();
  // The name and type are copied because the caller's views may be gone when the job runs. The
  // weak pointer lets the bundle close meanwhile; the request then completes with no asset.
  PostNextFrame([request, self = weak_from_this(), name = std::string(name), type = std::string(typeName)] {
    if (auto bundle = self.lock()) request->asset_ = bundle->LoadAsset(name, type);
    request->Complete();
  });
  return request;
}

void AssetBundle::Forget(bool destroy) {
  // The map is emptied before anything is destroyed, so code run by a destruction cannot disturb
  // the loop below.
  auto loaded = std::move(loaded_);
  loaded_.clear();
  for (auto& [pos, held] : loaded) {
    if (!held.alive) continue;
    if (destroy)
      DestroyLoadedObject(*held.obj);
    else
      Orphans().push_back(std::move(held));
  }
}

// The archive is reset before DropExpired because isUnloaded reads it; that is how this bundle
// leaves the list while callers still hold it. A second call returns at once.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (isUnloaded()) return;
  Forget(unloadAllLoadedObjects);
  archive_.reset();
  MarkDestroyed();
  DropExpired();
}

int AssetBundle::ReleaseUnusedOrphans() {
  auto& list = Orphans();
  int n = 0;
  std::erase_if(list, [&n](const Held& o) {
    if (!o.alive) return true;
    // A count of 1 means that this list is the sole owner. An asset still shared when it is tested
    // stays for a later call.
    if (o.obj.use_count() != 1) return false;
    DestroyLoadedObject(*o.obj);
    ++n;
    return true;
  });
  return n;
}

// Works on an open bundle, so a collected asset can be decoded again by the next load. Entries
// found already destroyed are dropped without being counted.
int AssetBundle::ReleaseUnusedAssets() {
  int n = 0;
  for (auto it = loaded_.begin(); it != loaded_.end();) {
    if (!it->second.alive) {
      it = loaded_.erase(it);
    } else if (it->second.obj.use_count() == 1) {
      DestroyLoadedObject(*it->second.obj);
      it = loaded_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

}  // namespace engine
