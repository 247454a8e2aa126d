// AssetBundle: an open bundle file and the assets loaded from it.
//
// Open one from a file (LoadFromFile, or LoadFromFileAsync completing on a later frame), from inside the
// application package ("<package file>!assets/<file>", the in-package bundle path) or from bytes
// (LoadFromMemory). Assets are decoded on first load and then shared: loading the same name twice gives
// the same object. Names match case-insensitively, by full name or by the file stem of a path-like name
// ("assets/ui/icon.png" answers to "icon"). Type names are the asset classes' kTypeName; "" or "Object"
// takes any type (the first asset of that name in the index).
//
// Lifetime: the bundle stays open until Unload. An asset loaded from it, a template included, lives until
// Unload(true) destroys it with the bundle, something destroys it, or unused-asset collection finds that
// nobody else holds it; Unload(false) closes only the bundle, its assets stay alive (held by the orphan
// list until collected). After Unload the bundle itself reads as destroyed and loads give none. Failures (a corrupt
// file, a broken entry) give none and log an error naming the file; the *Error forms return the text instead. Main
// thread only.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/bundle_archive.h"
#include "engine/core/async_operation.h"

namespace engine {

class AssetBundle;

// The asynchronous open of a bundle file; assetBundle() is none when it failed (see error()).
class AssetBundleCreateRequest : public AsyncOperation {
 public:
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  const std::string& error() const { return error_; }

 private:
  friend class AssetBundle;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

// The asynchronous load of a named asset; asset() is none when there is no such asset.
class AssetBundleRequest : public AsyncOperation {
 public:
  const std::shared_ptr<Object>& asset() const { return asset_; }
  template <class T>
  std::shared_ptr<T> assetAs() const {
    return std::dynamic_pointer_cast<T>(asset_);
  }

 private:
  friend class AssetBundle;
  std::shared_ptr<Object> asset_;
};

class AssetBundle : public Object, public std::enable_shared_from_this<AssetBundle> {
 public:
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
  static std::shared_ptr<AssetBundle> LoadFromFileError(const std::string& path, std::string& error);
  // Opens on the background loader; completes at a MainThread::RunPending of a later frame.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  static std::shared_ptr<AssetBundle> LoadFromMemory(Bytes bytes);
  static std::shared_ptr<AssetBundle> LoadFromMemoryError(Bytes bytes, std::string& error);

  // Bundles opened and not unloaded, oldest first.
  static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
  // The most recently opened live bundle of that name (case-insensitive); none when not open.
  static std::shared_ptr<AssetBundle> FindLoaded(std::string_view bundleName);

  ~AssetBundle() override;

  // The name the bundle was built under (its file name, e.g. "ui_main.assetbundle").
  const std::string& bundleName() const { return index_.bundleName; }
  // The file path, or "<memory>".
  const std::string& path() const { return label_; }
  bool Contains(std::string_view name) const;
  // Lower-cased, in index order.
  std::vector<std::string> GetAllAssetNames() const;
  const BundleIndex& index() const { return index_; }

  std::shared_ptr<Object> LoadAsset(std::string_view name, std::string_view typeName = "");
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view name) {
    return std::dynamic_pointer_cast<T>(LoadAsset(name, AssetTypeName<T>::value));
  }
  // Every asset of the type, in index order; entries that fail to decode are logged and left out.
  std::vector<std::shared_ptr<Object>> LoadAllAssets(std::string_view typeName = "");
  template <class T>
  std::vector<std::shared_ptr<T>> LoadAllAssets() {
    std::vector<std::shared_ptr<T>> out;
    for (auto& o : LoadAllAssets(AssetTypeName<T>::value))
      if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
    return out;
  }
  // Loads at a MainThread::RunPending of a later frame.
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, std::string_view typeName = "");
  template <class T>
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name) {
    return LoadAssetAsync(name, AssetTypeName<T>::value);
  }

  void Unload(bool unloadAllLoadedObjects);
  bool isUnloaded() const { return archive_ == nullptr; }

  // Forgets loaded assets only the bundle still holds, marking them destroyed (unused-asset collection).
  // Returns how many went.
  int ReleaseUnusedAssets();
  // The same for the assets of bundles closed with Unload(false).
  static int ReleaseUnusedOrphans();

  // A loaded asset. `alive` is read before `obj`: a template tree destroyed by someone else is deleted,
  // leaving `obj` dangling until it is dropped.
  struct Held {
    std::shared_ptr<Object> obj;
    Ref<Object> alive;
  };

 private:
  explicit AssetBundle(std::shared_ptr<BundleArchive> archive);
  static std::shared_ptr<AssetBundle> Adopt(std::shared_ptr<BundleArchive> archive);
  const BundleIndexEntry* Find(std::string_view name, std::string_view typeName) const;
  std::shared_ptr<Object> LoadEntry(const BundleIndexEntry& e);
  void Forget(bool destroy);

  std::shared_ptr<BundleArchive> archive_;
  std::string label_;
  BundleIndex index_;
  std::unordered_multimap<std::string, size_t> by_name_, by_stem_;  // lower-cased name -> index position
  std::unordered_map<size_t, Held> loaded_;
  std::set<size_t> loading_;  // entries being decoded, to refuse reference cycles
};

// Destroys what an asset holds when its bundle unloads it (templates own scene objects).
void DestroyLoadedObject(Object& obj);

}  // namespace engine
