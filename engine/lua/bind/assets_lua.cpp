// Bindings of engine/assets. Assets cross as std::shared_ptr: a script holding one keeps its memory, and it
// still reads as nil once its bundle unloads it.
#include "engine/assets/asset_bundle.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/font.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"

namespace engine {
namespace {

// Returns a string by value, so the property has a plain type whatever typeName() itself returns.
std::string TypeName(const Asset& a) { return a.typeName(); }

// LoadAsset needs one function for each argument count, because a function pointer carries no
// default arguments. The result is typed as Object, the common base, since the name alone does not
// tell the C++ type of the asset.
std::shared_ptr<Object> LoadNamed(AssetBundle& b, std::string_view name) { return b.LoadAsset(name); }
std::shared_ptr<Object> LoadTyped(AssetBundle& b, std::string_view name, std::string_view type) {
  return b.LoadAsset(name, type);
}
// Same split as for LoadAsset: without a type the native call gets no filter argument, with one it
// gets the script's text unchanged.
std::vector<std::shared_ptr<Object>> LoadAll(AssetBundle& b) { return b.LoadAllAssets(); }
std::vector<std::shared_ptr<Object>> LoadAllTyped(AssetBundle& b, std::string_view type) {
  return b.LoadAllAssets(type);
}
// Takes the bytes by value so that it can move them on to the bundle loader.
std::shared_ptr<AssetBundle> FromMemory(Bytes bytes) { return AssetBundle::LoadFromMemory(std::move(bytes)); }

// The bundle derives from Object here, not from Asset, so it is not given the typeName property
// that RegisterAssetBindings puts on Asset. For LoadAsset, one argument after the bundle picks
// LoadNamed and two pick LoadTyped; LoadAllAssets does the same with none and one.
void RegisterBundle(LuaState& lua) {
  LuaClass<AssetBundle>(lua, "AssetBundle")
      .Base<Object>()
      .Static<&AssetBundle::LoadFromFile>("LoadFromFile")
      .Static<&FromMemory>("LoadFromMemory")
      .Static<&AssetBundle::GetAllLoadedAssetBundles>("GetAllLoadedAssetBundles")
      .Property<&AssetBundle::bundleName>("bundleName")
      .Property<&AssetBundle::isUnloaded>("isUnloaded")
      .Method<&AssetBundle::Contains>("Contains")
      .Method<&AssetBundle::GetAllAssetNames>("GetAllAssetNames")
      .Method<&LoadNamed, &LoadTyped>("LoadAsset")
      .Method<&LoadAll, &LoadAllTyped>("LoadAllAssets")
      .Method<&AssetBundle::Unload>("Unload");
}

// The native bool is passed through, so a script learns of a failed load from the return value.
bool LoadImage(Texture2D& t, Bytes data) { return t.LoadImage(data); }
// Calls EncodeToJPG with its default argument. The native method is registered beside it under the
// same Lua name for scripts that pass the argument themselves.
Bytes EncodeJpg(const Texture2D& t) { return t.EncodeToJPG(); }
// Apply without arguments, which leaves the native defaults in force. A script that passes
// arguments reaches Texture2D::Apply directly.
void Apply0(Texture2D& t) { t.Apply(); }

void RegisterTextures(LuaState& lua) {
  LuaClass<TextAsset>(lua, "TextAsset")
      .Base<Asset>()
      .Property<&TextAsset::text>("text")
      .Property<&TextAsset::bytes>("bytes");
  // Width and height have getters only: a script gives them once, to the constructor. In overload
  // pairs such as EncodeToJPG the short form is a wrapper and the full form is the native method,
  // so a changed native default reaches scripts without an edit here.
  LuaClass<Texture2D>(lua, "Texture2D")
      .Base<Asset>()
      .Ctor<Texture2D(int, int)>()
      .Property<&Texture2D::width>("width")
      .Property<&Texture2D::height>("height")
      .Method<&LoadImage>("LoadImage")
      .Method<&Texture2D::EncodeToPNG>("EncodeToPNG")
      .Method<&EncodeJpg, &Texture2D::EncodeToJPG>("EncodeToJPG")
      .Method<&Texture2D::GetPixel>("GetPixel")
      .Method<&Texture2D::SetPixel>("SetPixel")
      .Method<&Apply0, &Texture2D::Apply>("Apply");
  LuaClass<Sprite>(lua, "Sprite")
      .Base<Asset>()
      .Property<&Sprite::texture>("texture")
      .Property<&Sprite::pivot>("pivot")
      .Property<&Sprite::pixelsPerUnit>("pixelsPerUnit");
}

// Fixes the property's type as int, independent of what the native getter returns.
int LineHeight(const Font& f) { return f.lineHeight(); }

void RegisterMedia(LuaState& lua) {
  // The names are listed by hand: a state added to the native enum has no name in Lua until it
  // gets a line here.
  LuaEnum(lua, "AudioDataLoadState")
      .Value("Unloaded", AudioDataLoadState::Unloaded)
      .Value("Loading", AudioDataLoadState::Loading)
      .Value("Loaded", AudioDataLoadState::Loaded)
      .Value("Failed", AudioDataLoadState::Failed);
  LuaClass<AudioClip>(lua, "AudioClip")
      .Base<Asset>()
      .Property<&AudioClip::length>("length")
      .Property<&AudioClip::samples>("samples")
      .Property<&AudioClip::channels>("channels")
      .Property<&AudioClip::frequency>("frequency")
      .Property<&AudioClip::loadState>("loadState")
      .Method<&AudioClip::LoadAudioData>("LoadAudioData")
      .Method<&AudioClip::UnloadAudioData>("UnloadAudioData");
  // Of the three properties only fontSize has a setter. No constructor is bound; the two static
  // functions are the ways to a font that this class offers.
  LuaClass<Font>(lua, "Font")
      .Base<Asset>()
      .Static<&Font::GetDefault>("GetDefault")
      .Static<&Font::CreateDynamicFontFromOSFont>("CreateDynamicFontFromOSFont")
      .Property<&Font::fontSize, &Font::set_fontSize>("fontSize")
      .Property<&Font::familyName>("familyName")
      .Property<&LineHeight>("lineHeight");
  // Scripts can construct a material from one string, and each listed property has both a getter
  // and a setter. Values without a property of their own go through the Get and Set methods.
  LuaClass<Material>(lua, "Material")
      .Base<Asset>()
      .Ctor<Material(std::string)>()
      .Property<&Material::shader, &Material::set_shader>("shader")
      .Property<&Material::color, &Material::set_color>("color")
      .Property<&Material::mainTexture, &Material::set_mainTexture>("mainTexture")
      .Property<&Material::mainTextureScale, &Material::set_mainTextureScale>("mainTextureScale")
      .Property<&Material::mainTextureOffset, &Material::set_mainTextureOffset>("mainTextureOffset")
      .Property<&Material::renderQueue, &Material::set_renderQueue>("renderQueue")
      .Method<&Material::HasProperty>("HasProperty")
      .Method<&Material::GetColor>("GetColor")
      .Method<&Material::SetColor>("SetColor")
      .Method<&Material::GetFloat>("GetFloat")
      .Method<&Material::SetFloat>("SetFloat")
      .Method<&Material::GetTexture>("GetTexture")
      .Method<&Material::SetTexture>("SetTexture");
}

}  // namespace

// Asset goes in ahead of the classes that name it as their base. Its own base, Object, is bound by
// RegisterCoreBindings.
void RegisterAssetBindings(LuaState& lua) {
  LuaClass<Asset>(lua, "Asset").Base<Object>().Property<&TypeName>("typeName");
  RegisterBundle(lua);
  RegisterTextures(lua);
  RegisterMedia(lua);
}

}  // namespace engine
