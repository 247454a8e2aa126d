// Script side of QvAssetCacheMgr: Lua functions stand for both the script handle and the native
// callback; trailing ones may be left out (nil counts as none).
#include <stdexcept>

#include "assets/assets_lua.h"
#include "assets/lua_map.h"
#include "assets/qv_asset_cache_mgr.h"
#include "engine/core/component.h"
#include "engine/lua/lua_class.h"

namespace {

using engine::LuaCallback;
using engine::LuaFunction;
using Mgr = QvAssetCacheMgr;
using Str = const std::string&;
using GO = engine::GameObject*;
template <class T>
using Sp = std::shared_ptr<T>;

// Lends the manager to Lua without giving up ownership: the empty deleter means that dropping the
// last script reference leaves the instance alive. Each call builds its own reference count, so
// that count says nothing about other holders.
std::shared_ptr<Mgr> Instance() {
  return std::shared_ptr<Mgr>(&Mgr::Instance(), [](Mgr*) {});
}

// The loader interface does not derive from Component, so this casts across to the object's other
// base. Lua gets null when no loader is installed or when the installed one is not a component.
engine::Component* GetAssetMgr() { return dynamic_cast<engine::Component*>(Mgr::AssetMgr()); }
// Null is accepted and clears the loader. A component that does not implement QvILoadAsset throws
// before the assignment, so the loader installed until then stays in place.
void SetAssetMgr(engine::Component* loader) {
  auto* asLoader = dynamic_cast<QvILoadAsset*>(loader);
  if (loader && !asLoader) throw std::invalid_argument("QvAssetCacheMgr.AssetMgr: not an asset loader");
  Mgr::set_AssetMgr(asLoader);
}

// Operations taking (names..., func, callback), with 0, 1 or 2 of the trailing functions.
#define QV_FUNC_CALLBACK_2(Name, T)                                                  \
  void Name##0(Mgr & m, Str a, Str b) { m.Name(a, b); }                              \
  void Name##1(Mgr & m, Str a, Str b, LuaFunction f) { m.Name(a, b, std::move(f)); } \
  void Name##2(Mgr & m, Str a, Str b, LuaFunction f, LuaFunction c) {                \
    m.Name(a, b, std::move(f), LuaCallback<T>(std::move(c)));                        \
  }
// The same three forms for operations keyed by a single name. T is the type of value the callback
// passes to Lua, and the digit counts the trailing functions: LoadDynSprite becomes
// LoadDynSprite0, LoadDynSprite1 and LoadDynSprite2.
#define QV_FUNC_CALLBACK_1(Name, T)                                        \
  void Name##0(Mgr & m, Str a) { m.Name(a); }                              \
  void Name##1(Mgr & m, Str a, LuaFunction f) { m.Name(a, std::move(f)); } \
  void Name##2(Mgr & m, Str a, LuaFunction f, LuaFunction c) { m.Name(a, std::move(f), LuaCallback<T>(std::move(c))); }

// The numbered names give each form its own address, which the registration below needs as a
// template argument; an overloaded name would be ambiguous there. An operation added here must
// also be listed there to reach scripts.
QV_FUNC_CALLBACK_2(LoadGameObject, GO)
QV_FUNC_CALLBACK_2(_LoadGameObject, GO)
QV_FUNC_CALLBACK_2(LoadAudio, Sp<engine::AudioClip>)
QV_FUNC_CALLBACK_2(LoadMaterial, Sp<engine::Material>)
QV_FUNC_CALLBACK_2(LoadSprite, Sp<engine::Sprite>)
QV_FUNC_CALLBACK_2(LoadFont, Sp<engine::Font>)
QV_FUNC_CALLBACK_1(LoadDynSprite, Sp<engine::Sprite>)
QV_FUNC_CALLBACK_1(SyncLoadDynSprite, Sp<engine::Sprite>)
#undef QV_FUNC_CALLBACK_2
#undef QV_FUNC_CALLBACK_1

void SyncLoadGameObject(Mgr& m, Str ab, Str res, LuaFunction lua, LuaFunction cb) {
  m.SyncLoadGameObject(ab, res, std::move(lua), LuaCallback<GO>(std::move(cb)));
}
void SyncLoadInstance(Mgr& m, Str ab, LuaFunction cb) {
  m.SyncLoadInstance(ab, LuaCallback<Sp<engine::AssetBundle>>(std::move(cb)));
}
// The callback receives the raw bytes, not a string, unlike GetFileContent, which delivers text.
void SyncLoadStream(Mgr& m, Str name, LuaFunction cb) {
  m.SyncLoadStream(name, LuaCallback<std::vector<uint8_t>>(std::move(cb)));
}
void SyncLoadSpriteC(Mgr& m, Str ab, Str sp, LuaFunction cb) {
  m.SyncLoadSpriteC(ab, sp, LuaCallback<Sp<engine::Sprite>>(std::move(cb)));
}
// A function pointer carries no default arguments, so the one-argument call needs this wrapper
// beside the full Mgr::UnloadAssets2 in the binding.
void UnloadAssets2Default(Str ab) { Mgr::UnloadAssets2(ab); }
// Scripts cannot hold a native task: the standalone load runs on the frame loop.
void LoadAssetBundle(Str ab, LuaFunction cb) {
  // The task is handed over and no handle comes back, so the callback is the script's one sign
  // from this call that the bundle has arrived.
  engine::StartTask(Mgr::LoadAssetBundle(ab, LuaCallback<Sp<engine::AssetBundle>>(std::move(cb))));
}
void GetFile(Mgr& m, Str name, LuaFunction cb) {
  m.getFileFromStreamingAssets(name, LuaCallback<Sp<engine::Sprite>>(std::move(cb)));
}
void LoadByIO(Mgr& m, Str name, LuaFunction cb) { m.LoadByIO(name, LuaCallback<Sp<engine::Sprite>>(std::move(cb))); }
void GetFileContent(Mgr& m, Str name, LuaFunction cb) {
  m.GetFileContent(name, LuaCallback<std::string>(std::move(cb)));
}
void LoadTexture2D(Mgr& m, Str file, int w, int h, LuaFunction cb) {
  m.LoadTexture2D(file, w, h, LuaCallback<Sp<engine::Sprite>>(std::move(cb)));
}
// Bound below without a setter, so scripts can read the list but not assign a new one.
const std::vector<LoadParam>& LoadList(const Mgr& m) { return m.loadlist; }
const std::map<std::string, Sp<engine::AudioClip>>& Clips(const Mgr& m) { return m.Clips; }
// Assignment replaces the whole map: clips absent from the new table lose the manager's reference.
// To add one clip this way, a script must pass the existing entries along with it.
void SetClips(Mgr& m, std::map<std::string, Sp<engine::AudioClip>> clips) { m.Clips = std::move(clips); }

void RegisterLoadParam(engine::LuaState& lua) {
  engine::LuaClass<LoadParam>(lua, "LoadParam")
      .Property<&LoadParam::abName>("abName")
      .Property<&LoadParam::resName>("resName")
      .Property<&LoadParam::func>("func");
}

}  // namespace

void RegisterQvAssetCacheMgrLua(engine::LuaState& lua) {
  // LoadParam goes first because the manager's loadlist property hands out entries of that type.
  RegisterLoadParam(lua);
  // Forms that differ in their trailing functions share one script name. Members whose signature
  // already suits Lua are bound directly; the others go through the wrappers above.
  engine::LuaClass<Mgr>(lua, "QvAssetCacheMgr")
      .StaticProperty<&Instance>("Instance")
      .StaticProperty<&GetAssetMgr, &SetAssetMgr>("AssetMgr")
      .StaticProperty<&Mgr::skillname, &Mgr::skillname>("skillname")
      .Property<&LoadList>("loadlist")
      .Property<&Clips, &SetClips>("Clips")
      .Method<&LoadGameObject0, &LoadGameObject1, &LoadGameObject2>("LoadGameObject")
      .Method<&_LoadGameObject0, &_LoadGameObject1, &_LoadGameObject2>("_LoadGameObject")
      .Method<&LoadAudio0, &LoadAudio1, &LoadAudio2>("LoadAudio")
      .Method<&Mgr::GetClip>("GetClip")
      .Method<&Mgr::PreLoadAudio>("PreLoadAudio")
      .Method<&LoadMaterial0, &LoadMaterial1, &LoadMaterial2>("LoadMaterial")
      .Method<&LoadSprite0, &LoadSprite1, &LoadSprite2>("LoadSprite")
      .Method<&LoadFont0, &LoadFont1, &LoadFont2>("LoadFont")
      .Method<&LoadDynSprite0, &LoadDynSprite1, &LoadDynSprite2>("LoadDynSprite")
      .Method<&SyncLoadDynSprite0, &SyncLoadDynSprite1, &SyncLoadDynSprite2>("SyncLoadDynSprite")
      .Method<&SyncLoadGameObject>("SyncLoadGameObject")
      .Method<&SyncLoadInstance>("SyncLoadInstance")
      .Method<&SyncLoadStream>("SyncLoadStream")
      .Method<&Mgr::SyncLoadSprite>("SyncLoadSprite")
      .Method<&Mgr::SyncLoadTexture2D>("SyncLoadTexture2D")
      .Method<&SyncLoadSpriteC>("SyncLoadSpriteC")
      .Method<&Mgr::GetTextSize>("GetTextSize")
      .Method<&Mgr::LoadResource>("LoadResource")
      .Method<&Mgr::Collect>("Collect")
      .Static<&Mgr::UnloadAssets>("UnloadAssets")
      .Static<&UnloadAssets2Default, &Mgr::UnloadAssets2>("UnloadAssets2")
      .Static<&LoadAssetBundle>("LoadAssetBundle")
      .Method<&GetFile>("getFileFromStreamingAssets")
      .Method<&LoadByIO>("LoadByIO")
      .Method<&GetFileContent>("GetFileContent")
      .Method<&LoadTexture2D>("LoadTexture2D");
}
