// QvAssetbundleLoad: the client's asset bundle loader.
//
// Reads the bundle manifest once (Initialize), opens bundles together with every bundle they depend on,
// and keeps each open bundle in m_bundles with a reference count; an unload that brings the count to 0
// closes the bundle. Bundles open synchronously (SyncLoadAb, inside the call) or as a stepwise task of
// this component (AsynLoadAb, AsynLoadAb2: one file per wait, dependencies first). On top of that core
// sit the typed loads (templates, sprites, clips, materials, fonts, text, bytes) and four loose-file
// reads; they are defined in qv_typed_loads.cpp.
//
// Counting. A synchronous load counts a bundle once for itself and a dependency once for every
// dependency list it stands in (loading A with list [D, E], where D's list is [E], gives A 1, D 1, E 2);
// an unload walks the same lists and so undoes exactly one synchronous load. An asynchronous load adds
// the same amounts, so one unload also balances one asynchronous load; an asynchronous load of a bundle
// that is open already only calls back and counts nothing.
//
// Names. Synchronous loads and unloads add ".assetbundle" when missing and keep the case; asynchronous
// loads also lower-case. GetAb looks the name up unchanged.
//
// Lifetime: a manager component on the manager host object, one per scene (ComponentSingleton). At
// creation it installs itself as QvAssetCacheMgr::AssetMgr. Main thread only; an asynchronous load
// looks the table up again after every wait, since other loads and unloads run in between.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_type.h"
#include "assets/qv_iload_asset.h"
#include "assets/storage_layout.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/template.h"
#include "shell/base/component_singleton.h"

class QvAssetbundleLoad : public ComponentSingleton<QvAssetbundleLoad>, public QvILoadAsset {
 public:
  std::vector<std::string> m_Variants;  // preferred variants, best first; nothing fills it
  std::shared_ptr<engine::AssetBundleManifest> m_AssetBundleManifest;
  std::map<std::string, AssetbundleOpt> m_bundles;
  std::map<std::string, AssetbundleOpt> m_delABList;  // pending unloads: revived by loads, never filled
  bool m_del = false;
  std::vector<std::string> mListLoading;
  std::string tempStr;  // last dyn-sprite bundle name
  static inline int cnt = 0;
  // Pending stacks, kept by name only: each asynchronous load keeps its own stack in its task, so two
  // loads in flight never mix their names. resList1 is cleared by every synchronous load.
  std::vector<std::string> resList, resList2, resList4, resList1;

  // The storage roots bundles are looked up in: the live host's, unless an override is installed (a data
  // root chosen on the command line, tests). Reset with std::nullopt.
  static StorageRoots Roots();
  static void SetRootsOverride(std::optional<StorageRoots> roots);

  // Loads the manifest, then calls `action`. A second run ends at once without calling. A manifest
  // bundle that does not open ends the task with an error; the manifest stays unset.
  engine::Task Initialize(std::function<void()> action) override;

  // Opens the bundle and its dependencies now; `callback` (may be empty) gets the bundle, or is not
  // called when the bundle's file is missing or does not open.
  void SyncLoadAb(std::string abname, BundleCallback callback = {});
  engine::Task AsynLoadAb(std::string abname1, BundleCallback callback) override;
  // As AsynLoadAb, logging the request on the client log and nothing per file.
  // `failed` (may be empty) runs when the requested bundle could not be opened.
  engine::Task AsynLoadAb2(std::string abname1, BundleCallback callback, std::function<void()> failed = {});
  // An open bundle (name as given) with one more reference, else SyncLoadAb.
  void GetAb(const std::string& abName, BundleCallback ac);

  void LoadDependencies(const std::string& name);
  // The remapped full dependency list; none without a manifest or when the list is empty.
  std::optional<std::vector<std::string>> LoadDependencies2(const std::string& name);
  // Pushes abName and its dependency closure, each once; popping yields dependencies first.
  void RecusiveRes(std::vector<std::string>& stack, const std::string& abName);
  std::string RemapVariantName(const std::string& assetBundleName) const;

  // Releases one reference of the bundle and of its dependencies; `b`: destroy loaded assets on close.
  void _UnloadAssetBundle(std::string abname, bool b);
  void UnloadDependencies(const std::string& name, bool b);
  void UnloadAsset(const std::string& abname, bool b) { _UnloadAssetBundle(abname, b); }
  // Waits for the end of the frame, then _UnloadAssetBundle(abname, false).
  engine::Task AsynUnloadAsset(std::string abname) override;

  // The record filed under `name`, or null.
  const AssetbundleOpt* FindRecord(const std::string& name) const;

  // Typed bundle loads (qv_typed_loads.cpp). Asynchronous ones start their task on this component and
  // return; a bundle that is open already calls back within the call.
  void LoadAudio(std::string abname, std::string assetname, AudioCallback callback) override;
  void LoadMaterial(std::string abname, std::string assetname, MaterialCallback callback) override;
  void LoadSprite(std::string abname, std::string assetname, SpriteCallback callback) override;
  // Hands out a new copy of the font on every call.
  void LoadFont(std::string abname, std::string assetname, FontCallback callback) override;
  void LoadInstance(std::string abName, BundleCallback loaded) override;
  void LoadInstance2(std::string abName, BundleCallback loaded);
  void SyncLoadInstance(std::string abName, BundleCallback loaded) override;
  void LoadGameObject(std::string abName, std::string resName, GameObjectCallback callback) override;
  // As LoadGameObject; `failed` runs instead of `callback` when the bundle cannot be opened.
  void LoadGameObject(std::string abName, std::string resName, GameObjectCallback callback,
                      std::function<void()> failed);
  void SyncLoadGameObject(std::string abName, std::string resName, GameObjectCallback callback) override;
  // The sprite `assetname` of the bundle "dyn_" + assetname.
  void LoadDynSprite(std::string assetname, SpriteCallback callback) override;
  void SyncLoadDynSprite(std::string assetname, SpriteCallback callback);
  // Text and bytes: the bundle is closed with its assets once read and its record dropped, so a later
  // load of the name opens it afresh.
  void LoadJson(std::string name, TextCallback callback) override;
  void SyncLoadJson(std::string name, TextCallback callback);
  void SyncLoadStream(std::string name, BytesCallback callback) override;

  // Loose files, each read by a task of this component.
  // A picture at a URL; a failed fetch gives the engine's 8 x 8 placeholder, so a sprite always comes.
  void getFileFromStreamingAssets(std::string path, SpriteCallback callback);
  // The packaged picture `name` (package root + "zzq_res/"); nothing is called when the fetch fails.
  void LoadByIO(std::string name, SpriteCallback callback);
  // The text of a file (a URL on Android); the empty text when it cannot be read. Always calls back.
  void GetFileContent(std::string path, TextCallback callback);
  // A picture decoded into a width x height RGBA texture; nothing is called when the fetch fails.
  void LoadTexture2D(std::string infile, int width, int height, SpriteCallback callback);

  engine::Task ReadData(std::string path, SpriteCallback callback);
  engine::Task OnReadPackFile(std::string name, SpriteCallback callback);
  engine::Task IGetFileContent(std::string path, TextCallback callback);
  engine::Task LoadSprite(std::string infile, int width, int height, SpriteCallback callback);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The count one synchronous load of `name` adds to each bundle of its closure.
  void CountLoad(const std::string& name, std::map<std::string, int>& counts);
  engine::Task OpenClosure(std::string abname1, BundleCallback callback, bool verbose, std::function<void()> failed);
  // Closes a bundle a text or byte load has read and forgets its record.
  void DropClosedRecord(const std::string& filedName);
  bool ManifestReady(bool logWhenMissing);

  std::shared_ptr<engine::AssetBundle> manifestBundle_;  // stays open for the run
};

// Bundle-name helpers shared by the loaders.
std::string WithBundleExtension(std::string name);  // appends ".assetbundle" when missing
std::string LowerAscii(std::string text);
