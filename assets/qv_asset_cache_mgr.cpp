/*
 * Hands asset requests to the installed loader and brings the result back to a script handle, a
 * native callback or both. Template loads made through LoadGameObject wait in loadlist, where the
 * first entry is the load in flight and its completion starts the next; other requests do not wait
 * for one another here. Operations that need the bundle loader itself cast the installed loader to
 * it and stop with an error log when that fails, so the loader has to be installed before requests
 * arrive. LoadResource and LoadAssetBundle do not go through the installed loader.
 */
#include "assets/qv_asset_cache_mgr.h"

#include <stdexcept>

#include "assets/client_log.h"
#include "assets/qv_assetbundle_load.h"
#include "engine/assets/resources.h"
#include "engine/assets/texture2d.h"
#include "engine/core/log.h"
#include "engine/lua/lua_types.h"
#include "engine/ui/text.h"

namespace {

// Calls a script function handle once with the asset, then releases it.
template <class T>
void CallOnce(engine::LuaFunction& func, const T& asset) {
  // An empty handle is accepted, so callers pass func on without testing it.
  if (!func) return;
  // The destructor releases the handle on every way out, including an exception from the call.
  struct Releaser {
    engine::LuaFunction& f;
    ~Releaser() { f.Release(); }
  } releaser{func};
  func.Call(asset);
}

// A shared asset crosses to scripts as itself; a template as its scene object pointer.
template <class T, class Native>
std::function<void(const T&)> FuncThenCallback(engine::LuaFunction func, Native callback) {
  // The lambda is mutable because CallOnce releases the captured handle. An exception from the
  // script function leaves before callback is reached.
  return [func, callback](const T& asset) mutable {
    CallOnce(func, asset);
    if (callback) callback(asset);
  };
}

}  // namespace

// The raw pointer is handed out only while the Ref beside it still finds the object, so a
// destroyed loader reads as null instead of dangling.
QvILoadAsset* QvAssetCacheMgr::AssetMgr() { return mAssetMgrAlive ? mAssetMgr : nullptr; }

void QvAssetCacheMgr::set_AssetMgr(QvILoadAsset* loader) {
  mAssetMgr = loader;
  // The cast crosses from the loader interface to the engine object that the Ref watches. A loader
  // that is not an engine::Object gives null here, and AssetMgr then reports none.
  mAssetMgrAlive = engine::Ref<engine::Object>(dynamic_cast<engine::Object*>(loader));
}

QvILoadAsset* QvAssetCacheMgr::Loader() const {
  QvILoadAsset* loader = AssetMgr();
  if (!loader) engine::Log::Error("QvAssetCacheMgr: no asset loader installed");
  return loader;
}

// No loader and a loader of another type both fail the cast and log the same message, with the
// operation's name in front.
QvAssetbundleLoad* QvAssetCacheMgr::BundleLoader(const char* operation) const {
  auto* loader = dynamic_cast<QvAssetbundleLoad*>(AssetMgr());
  if (!loader) engine::Log::Error(std::string(operation) + ": the installed asset loader is not the bundle loader");
  return loader;
}

void QvAssetCacheMgr::LoadGameObject(const std::string& abName, const std::string& resName, engine::LuaFunction func,
                                     GameObjectCallback callback) {
  // Only bundle names are compared, and the load in flight is still in the list. While (a, x) is
  // loading, a request for (a, y) is dropped, and so is one for a made by the handlers of that
  // load.
  for (const LoadParam& queued : loadlist)
    if (queued.abName == abName) return;
  loadlist.push_back(LoadParam{abName, resName, std::move(func), std::move(callback)});
  if (_mload) return;
  // Set before the start, because a loader may call back before it returns. A request made from
  // such a handler must only join the list, not start a second load.
  _mload = true;
  RunFirstQueued();
}

void QvAssetCacheMgr::RunFirstQueued() {
  LoadParam& first = loadlist.front();
  // The name and both handlers are copied out of the entry, because FinishQueued erases it and the
  // lambdas must not refer to it afterwards.
  const std::string abName = first.abName;
  auto completion = [this, func = first.func, callback = first.callback](engine::GameObject* go) mutable {
    // A failing handler must not stall the queue: the next entry starts either way.
    struct Next {
      QvAssetCacheMgr* mgr;
      // Runs after both handlers, or when an exception leaves them, so the finished entry stays at
      // the front while they run.
      ~Next() { mgr->FinishQueued(); }
    } next{this};
    CallOnce(func, go);
    if (callback) callback(go);
  };
  if (auto* loader = dynamic_cast<QvAssetbundleLoad*>(AssetMgr())) {
    // The bundle loader reports a bundle it could not open, so the queue can move on.
    loader->LoadGameObject(first.abName, first.resName, std::move(completion), [this, abName] {
      engine::Log::Error("LoadGameObject: bundle " + abName + " cannot be opened; dropped from the queue");
      FinishQueued();
    });
  } else if (QvILoadAsset* any = Loader()) {
    // This call takes no failure handler, so the queue moves on only when the loader runs the
    // completion.
    any->LoadGameObject(first.abName, first.resName, std::move(completion));
  } else {
    FinishQueued();  // nothing can answer: drop the entry rather than stall the queue
  }
}

// Each started load must end in exactly one call here: with none, _mload stays true and the queue
// stands still; with two, the next entry is removed before its own load ends. For a list [a, b],
// the first call leaves [b] and starts b, and the second empties the list and clears _mload.
void QvAssetCacheMgr::FinishQueued() {
  if (!loadlist.empty()) loadlist.erase(loadlist.begin());
  if (loadlist.empty()) {
    _mload = false;
    return;
  }
  RunFirstQueued();
}

void QvAssetCacheMgr::_LoadGameObject(const std::string& abName, const std::string& resName, engine::LuaFunction func,
                                      GameObjectCallback callback) {
  // Neither loadlist nor _mload is touched, so this load may overlap a queued one, and the same
  // bundle can be requested twice.
  QvILoadAsset* loader = Loader();
  if (!loader) return;
  loader->LoadGameObject(abName, resName, FuncThenCallback<engine::GameObject*>(std::move(func), std::move(callback)));
}

void QvAssetCacheMgr::LoadAudio(std::string abname, const std::string& assetname, engine::LuaFunction func,
                                AudioCallback callback) {
  if (!abname.ends_with("assetbundle")) abname += ".assetbundle";
  auto deliver = FuncThenCallback<std::shared_ptr<engine::AudioClip>>(std::move(func), std::move(callback));
  // The name has its suffix by now, so skillname must carry one as well. With the default setting
  // "audio_skill" becomes "audio_skill.assetbundle", matches, and is read through GetAb below.
  if (abname != skillname) {
    if (QvILoadAsset* loader = Loader()) loader->LoadAudio(abname, assetname, std::move(deliver));
    return;
  }
  QvAssetbundleLoad* loader = BundleLoader("LoadAudio");
  if (!loader) return;
  // The lambda borrows assetname and deliver by reference, so it must run before GetAb returns.
  loader->GetAb(abname, [&](const std::shared_ptr<engine::AssetBundle>& bundle) {
    auto clip = bundle ? bundle->LoadAsset<engine::AudioClip>(assetname) : nullptr;
    if (!clip) return ClientLog::LogError(std::string(engine::AudioClip::kTypeName) + "  load nil :" + assetname);
    deliver(clip);
  });
}

std::shared_ptr<engine::AudioClip> QvAssetCacheMgr::GetClip(const std::string& name) const {
  // Looks only in Clips and starts no load, so PreLoadAudio has to have filled it first.
  auto it = Clips.find(name);
  if (it == Clips.end()) throw std::out_of_range("GetClip: the clip '" + name + "' was not preloaded");
  return it->second;
}

void QvAssetCacheMgr::PreLoadAudio() {
  QvAssetbundleLoad* loader = BundleLoader("PreLoadAudio");
  if (!loader) return;
  loader->GetAb(skillname, [this](const std::shared_ptr<engine::AssetBundle>& bundle) {
    // Cleared before the bundle is tested: a bundle that fails to open leaves Clips empty, while a
    // missing bundle loader, caught above, leaves the old clips in place.
    Clips.clear();
    if (!bundle) return;
    // Clips are keyed by asset name, so of two with the same name the later one stays.
    for (auto& clip : bundle->LoadAllAssets<engine::AudioClip>()) Clips[clip->name()] = clip;
  });
}

void QvAssetCacheMgr::LoadMaterial(const std::string& abname, const std::string& assetname, engine::LuaFunction func,
                                   MaterialCallback callback) {
  // Without a loader the error is logged by Loader and neither handler runs; the plain forwards
  // below behave the same way.
  if (QvILoadAsset* loader = Loader())
    loader->LoadMaterial(abname, assetname,
                         FuncThenCallback<std::shared_ptr<engine::Material>>(std::move(func), std::move(callback)));
}

void QvAssetCacheMgr::LoadSprite(const std::string& abname, const std::string& assetname, engine::LuaFunction func,
                                 SpriteCallback callback) {
  if (QvILoadAsset* loader = Loader())
    loader->LoadSprite(abname, assetname,
                       FuncThenCallback<std::shared_ptr<engine::Sprite>>(std::move(func), std::move(callback)));
}

void QvAssetCacheMgr::LoadFont(const std::string& abname, const std::string& assetname, engine::LuaFunction func,
                               FontCallback callback) {
  if (QvILoadAsset* loader = Loader())
    loader->LoadFont(abname, assetname,
                     FuncThenCallback<std::shared_ptr<engine::Font>>(std::move(func), std::move(callback)));
}

void QvAssetCacheMgr::LoadDynSprite(const std::string& assetname, engine::LuaFunction func, SpriteCallback callback) {
  if (QvILoadAsset* loader = Loader())
    loader->LoadDynSprite(assetname,
                          FuncThenCallback<std::shared_ptr<engine::Sprite>>(std::move(func), std::move(callback)));
}

void QvAssetCacheMgr::SyncLoadDynSprite(const std::string& assetname, engine::LuaFunction func,
                                        SpriteCallback callback) {
  if (QvAssetbundleLoad* loader = BundleLoader("SyncLoadDynSprite"))
    loader->SyncLoadDynSprite(assetname,
                              FuncThenCallback<std::shared_ptr<engine::Sprite>>(std::move(func), std::move(callback)));
}

void QvAssetCacheMgr::SyncLoadGameObject(const std::string& abName, const std::string& resName, engine::LuaFunction lua,
                                         GameObjectCallback callback) {
  QvILoadAsset* loader = Loader();
  if (!loader) return;
  // Written out instead of using FuncThenCallback, because here the native callback has to come
  // before the script function.
  loader->SyncLoadGameObject(abName, resName, [lua, callback](engine::GameObject* go) mutable {
    if (callback) callback(go);
    CallOnce(lua, go);
  });
}

void QvAssetCacheMgr::SyncLoadInstance(const std::string& abName, BundleCallback loaded) {
  if (QvILoadAsset* loader = Loader()) loader->SyncLoadInstance(abName, std::move(loaded));
}

void QvAssetCacheMgr::SyncLoadStream(const std::string& name, BytesCallback callback) {
  if (QvILoadAsset* loader = Loader()) loader->SyncLoadStream(name, std::move(callback));
}

namespace {

// GetAb, then the asset of type T handed to `use`; a closed bundle logs the system's message.
template <class T, class Use>
void ReadFromBundle(QvAssetbundleLoad* loader, std::string abName, const std::string& name, Use use) {
  // Callers pass the result of BundleLoader straight in; a null one was already logged there.
  if (!loader) return;
  if (!abName.ends_with(".assetbundle")) abName += ".assetbundle";
  loader->GetAb(abName, [&](const std::shared_ptr<engine::AssetBundle>& bundle) {
    // A shared pointer can outlive the unloading of its bundle, so a bundle that is not null is
    // also asked whether it is still open.
    if (!bundle || bundle->isUnloaded()) return engine::Log::Error("load bundle is null============");
    // The asset itself is not tested, so the receiver must be ready for an empty one.
    use(bundle->LoadAsset<T>(name));
  });
}

}  // namespace

void QvAssetCacheMgr::SyncLoadSprite(std::string abName, const std::string& spName, engine::LuaFunction func) {
  ReadFromBundle<engine::Sprite>(BundleLoader("SyncLoadSprite"), std::move(abName), spName,
                                 [&](const std::shared_ptr<engine::Sprite>& s) { CallOnce(func, s); });
}

void QvAssetCacheMgr::SyncLoadTexture2D(std::string abName, const std::string& spName, engine::LuaFunction func) {
  ReadFromBundle<engine::Texture2D>(BundleLoader("SyncLoadTexture2D"), std::move(abName), spName,
                                    [&](const std::shared_ptr<engine::Texture2D>& t) { CallOnce(func, t); });
}

void QvAssetCacheMgr::SyncLoadSpriteC(std::string abName, const std::string& spName, SpriteCallback cal) {
  ReadFromBundle<engine::Sprite>(BundleLoader("SyncLoadSpriteC"), std::move(abName), spName,
                                 [&](const std::shared_ptr<engine::Sprite>& s) {
                                   if (cal) cal(s);
                                 });
}

float QvAssetCacheMgr::GetTextSize(engine::GameObject* obj, int size, const std::string& text) const {
  auto* label = obj ? obj->GetComponent<engine::Text>() : nullptr;
  if (!label) throw std::invalid_argument("GetTextSize: the object has no Text component");
  // A label without a font of its own is measured with the default font.
  std::shared_ptr<engine::Font> font = label->font() ? label->font() : engine::Font::GetDefault();
  if (!font) throw std::runtime_error("GetTextSize: no font for the text");
  const std::u16string units = engine::Font::ToUtf16(text);
  // The characters are requested at the same size and style as the lookups below, so that their
  // metrics are available when the loop reads them.
  font->RequestCharactersInTexture(std::u16string_view(units), size, engine::FontStyle::Normal);
  float width = 0;
  for (char16_t unit : units) {
    engine::CharacterInfo info;
    font->GetCharacterInfo(unit, info, size, engine::FontStyle::Normal);
    // Advances of 10, 12 and 9 give a width of 31; an empty text gives 0.
    width += info.advance;
  }
  return width;
}

std::shared_ptr<engine::Object> QvAssetCacheMgr::LoadResource(const std::string& name) const {
  return engine::Resources::Load(name);
}

void QvAssetCacheMgr::Collect() const { engine::Resources::UnloadUnusedAssets(); }

void QvAssetCacheMgr::UnloadAssets(const std::string& abName) { UnloadAssets2(abName, false); }

void QvAssetCacheMgr::UnloadAssets2(const std::string& abName, bool b) {
  // Being static, this reaches the loader through Instance(), which makes the manager if it does
  // not exist yet.
  if (QvAssetbundleLoad* loader = Instance().BundleLoader("UnloadAssets")) loader->_UnloadAssetBundle(abName, b);
}

// The name and callback are taken by value, so the coroutine keeps its own copies while it is
// suspended; references could dangle by the time it resumes.
engine::Task QvAssetCacheMgr::LoadAssetBundle(std::string abname, BundleCallback call) {
  if (!abname.ends_with(".assetbundle")) abname += ".assetbundle";
  const StorageRoots roots = QvAssetbundleLoad::Roots();
  auto path = StorageLayout::ResolveBundlePath(abname, roots);
  if (!path) {
    ClientLog::LogError("资源路径不存在:" + roots.packageRoot + abname);
    co_return;
  }
  auto request = engine::AssetBundle::LoadFromFileAsync(*path);
  co_await request;
  auto bundle = request->assetBundle();
  // A bundle that fails to open ends the task without a call, as an unresolved path does above, so
  // a caller must not rely on being called back.
  if (bundle && call) call(bundle);
}

void QvAssetCacheMgr::getFileFromStreamingAssets(const std::string& name, SpriteCallback callback) {
  // The path is built and logged before the loader is looked up, so it appears in the log even
  // when no bundle loader is installed.
  const std::string path = StorageLayout::DataRootPicturePath(name, QvAssetbundleLoad::Roots());
  engine::Log::Info("path:" + path);
  if (QvAssetbundleLoad* loader = BundleLoader("getFileFromStreamingAssets"))
    loader->getFileFromStreamingAssets(path, std::move(callback));
}

void QvAssetCacheMgr::LoadByIO(const std::string& name, SpriteCallback callback) {
  // The name goes to the loader as given; no root or suffix is added here.
  if (QvAssetbundleLoad* loader = BundleLoader("LoadByIO")) loader->LoadByIO(name, std::move(callback));
}

void QvAssetCacheMgr::GetFileContent(const std::string& name, TextCallback callback) {
  if (QvAssetbundleLoad* loader = BundleLoader("GetFileContent")) loader->GetFileContent(name, std::move(callback));
}

void QvAssetCacheMgr::LoadTexture2D(const std::string& infile, int width, int height, SpriteCallback callback) {
  // With another loader installed the callback is dropped after the error log, so a caller waiting
  // for it gets no answer.
  if (QvAssetbundleLoad* loader = BundleLoader("LoadTexture2D"))
    loader->LoadTexture2D(infile, width, height, std::move(callback));
}
