// QvAssetCacheMgr: the one front through which scripts and native code ask for assets.
//
// Forwards requests to the installed loader (AssetMgr: the bundle loader installs itself at its
// creation), calling back a script function handle `func` as well as a native `callback`. Unless an
// operation says otherwise, on arrival func is called with the asset and released, then callback is
// called. Template loads go through a queue, one at a time (LoadGameObject). Clips holds the skill
// sounds PreLoadAudio read. Operations documented as using the bundle loader do nothing (beyond an error
// log) when another loader is installed.
//
// Lifetime: one process-wide instance (Singleton), made on first use of Instance(). Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/load_param.h"
#include "assets/qv_iload_asset.h"
#include "engine/core/object.h"
#include "engine/lua/lua_handle.h"
#include "shell/base/singleton.h"

class QvAssetbundleLoad;

class QvAssetCacheMgr : public Singleton<QvAssetCacheMgr> {
 public:
  using SpriteFn = SpriteCallback;

  // The installed loader; none until one is installed or after it was destroyed.
  static QvILoadAsset* AssetMgr();
  static void set_AssetMgr(QvILoadAsset* loader);

  bool _mload = false;
  std::vector<LoadParam> loadlist;  // first entry: the load in flight
  std::map<std::string, std::shared_ptr<engine::AudioClip>> Clips;
  static inline std::string skillname = "audio_skill.assetbundle";

  // Queued: a request for a bundle already queued is dropped (func and callback never run). A bundle that
  // cannot be opened is dropped from the queue with an error log, and the next entry starts.
  void LoadGameObject(const std::string& abName, const std::string& resName, engine::LuaFunction func = {},
                      GameObjectCallback callback = {});
  // One step of the queue. Called while the queue is empty it loads and calls back without queueing.
  void _LoadGameObject(const std::string& abName, const std::string& resName, engine::LuaFunction func = {},
                       GameObjectCallback callback = {});
  // The skill bundle (skillname) is read through the bundle loader's GetAb; a missing clip there calls
  // nothing. Any other bundle goes to AssetMgr and calls back also with none.
  void LoadAudio(std::string abname, const std::string& assetname, engine::LuaFunction func = {},
                 AudioCallback callback = {});
  // Throws std::out_of_range naming the clip when it was not preloaded.
  std::shared_ptr<engine::AudioClip> GetClip(const std::string& name) const;
  // Refills Clips with every clip of the skill bundle.
  void PreLoadAudio();
  void LoadMaterial(const std::string& abname, const std::string& assetname, engine::LuaFunction func = {},
                    MaterialCallback callback = {});
  void LoadSprite(const std::string& abname, const std::string& assetname, engine::LuaFunction func = {},
                  SpriteCallback callback = {});
  void LoadFont(const std::string& abname, const std::string& assetname, engine::LuaFunction func = {},
                FontCallback callback = {});
  void LoadDynSprite(const std::string& assetname, engine::LuaFunction func = {}, SpriteCallback callback = {});
  void SyncLoadDynSprite(const std::string& assetname, engine::LuaFunction func = {}, SpriteCallback callback = {});
  // Calls callback first, then lua.
  void SyncLoadGameObject(const std::string& abName, const std::string& resName, engine::LuaFunction lua,
                          GameObjectCallback callback);
  void SyncLoadInstance(const std::string& abName, BundleCallback loaded);
  void SyncLoadStream(const std::string& name, BytesCallback callback);
  // Bundle picture reads through GetAb; ".assetbundle" is appended when missing. `func` gets the asset.
  void SyncLoadSprite(std::string abName, const std::string& spName, engine::LuaFunction func);
  void SyncLoadTexture2D(std::string abName, const std::string& spName, engine::LuaFunction func);
  void SyncLoadSpriteC(std::string abName, const std::string& spName, SpriteCallback cal);
  // Width of `text` in the font of obj's text component at `size`: the sum of the glyph advances.
  float GetTextSize(engine::GameObject* obj, int size, const std::string& text) const;
  // An asset of the built-in resources by name; none when there is none.
  std::shared_ptr<engine::Object> LoadResource(const std::string& name) const;
  // Releases every asset nothing references any more.
  void Collect() const;
  static void UnloadAssets(const std::string& abName);
  static void UnloadAssets2(const std::string& abName, bool b = false);
  // Opens one bundle file (no dependencies, not entered in the loader's table); the caller owns it.
  static engine::Task LoadAssetBundle(std::string abname, BundleCallback call);
  // The picture data-root URL + "zzq_res/" + name.
  void getFileFromStreamingAssets(const std::string& name, SpriteCallback callback);
  void LoadByIO(const std::string& name, SpriteCallback callback);
  void GetFileContent(const std::string& name, TextCallback callback);
  void LoadTexture2D(const std::string& infile, int width, int height, SpriteCallback callback);

 private:
  QvILoadAsset* Loader() const;  // AssetMgr, or none with an error logged
  QvAssetbundleLoad* BundleLoader(const char* operation) const;
  void RunFirstQueued();
  void FinishQueued();

  static inline QvILoadAsset* mAssetMgr = nullptr;
  static inline engine::Ref<engine::Object> mAssetMgrAlive;
};
