/*
 * Turns the bytes of a bundle entry into an asset chosen by its type name. DecodeAsset hands raw
 * formats, templates and manifests to their own decoders, then parses the remaining types as JSON
 * for DecodeSprite and DecodeMaterial, which resolve their texture references with the given
 * bundle. A failed decode gives null, and AssetBundle::LoadEntry logs the error text.
 */
#include "engine/assets/asset_decoders.h"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/asset_ref.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/font.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/io/json_limits.h"

namespace engine {

using Json = nlohmann::ordered_json;

namespace {

// The length must match exactly: [1, 2, 3] is refused when n is 4. `out` needs room for n floats
// and may be partly written when a later element is not a number.
bool Numbers(const Json& j, size_t n, float* out) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

// Reads an optional [x, y] member; false only when present and malformed.
bool OptVec2(const Json& j, const char* key, Vector2& v) {
  // When the member is missing, `v` keeps the default its caller put there.
  if (!j.contains(key)) return true;
  float f[2];
  if (!Numbers(j[key], 2, f)) return false;
  v = {f[0], f[1]};
  return true;
}

std::shared_ptr<Object> DecodeTexture(const std::string& name, const Bytes& bytes, std::string& error) {
  auto tex = std::make_shared<Texture2D>(0, 0, TextureFormat::RGBA32, false);
  if (!tex->LoadImage(bytes, &error)) return nullptr;
  tex->set_name(name);
  return tex;
}

std::shared_ptr<Object> DecodeSprite(const std::string& name, const Json& j, AssetBundle* bundle, std::string& error) {
  if (!j.is_object() || !j.contains("texture")) {
    error = "sprite has no \"texture\"";
    return nullptr;
  }
  // The texture is resolved first because its size supplies the default rect.
  auto tex = std::dynamic_pointer_cast<Texture2D>(ResolveAssetRef(j["texture"], Texture2D::kTypeName, bundle, error));
  if (!tex) return nullptr;
  // With no "rect" the sprite covers its whole texture: 64 by 32 pixels gives 0, 0, 64, 32.
  float r[4] = {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
  Vector2 pivot{0.5f, 0.5f};
  if ((j.contains("rect") && !Numbers(j["rect"], 4, r)) || !OptVec2(j, "pivot", pivot)) {
    error = "sprite \"rect\" or \"pivot\" is malformed";
    return nullptr;
  }
  // Unlike a malformed "rect" or "pivot", a value that is not a number does not fail the sprite;
  // 100 is used.
  const float ppu =
      j.contains("pixelsPerUnit") && j["pixelsPerUnit"].is_number() ? j["pixelsPerUnit"].get<float>() : 100.0f;
  auto sprite = Sprite::Create(tex, Rect(r[0], r[1], r[2], r[3]), pivot, ppu);
  if (!sprite) {
    error = "sprite rect lies outside its texture";
    return nullptr;
  }
  sprite->set_name(name);
  return sprite;
}

// Returns a reference, so the empty object is static and outlives the call. The loops over items()
// need that, as items() refers to the object instead of copying it. A missing member gives a loop
// with no turns.
const Json& Member(const Json& j, const char* key) {
  static const Json kEmpty = Json::object();
  return j.contains(key) ? j[key] : kEmpty;
}

// Properties are set one by one, so a failure leaves `m` partly filled; DecodeMaterial then
// discards it.
bool MaterialProps(Material& m, const Json& j, AssetBundle* bundle, std::string& error) {
  for (const auto& [prop, value] : Member(j, "colors").items()) {
    float c[4];
    if (!Numbers(value, 4, c)) return (error = "material colour \"" + prop + "\" is not [r, g, b, a]"), false;
    m.SetColor(prop, Color(c[0], c[1], c[2], c[3]));
  }
  for (const auto& [prop, value] : Member(j, "floats").items()) {
    if (!value.is_number()) return (error = "material float \"" + prop + "\" is not a number"), false;
    m.SetFloat(prop, value.get<float>());
  }
  for (const auto& [prop, value] : Member(j, "textures").items()) {
    auto tex = std::dynamic_pointer_cast<Texture2D>(ResolveAssetRef(value, Texture2D::kTypeName, bundle, error));
    // The right side is built before the assignment, so the resolver's own message is kept after
    // the property's name.
    if (!tex) return (error = "material texture \"" + prop + "\": " + error), false;
    m.SetTexture(prop, tex);
  }
  return true;
}

std::shared_ptr<Object> DecodeMaterial(const std::string& name, const Json& j, AssetBundle* bundle,
                                       std::string& error) {
  if (!j.is_object() || !j.contains("shader") || !j["shader"].is_string()) {
    error = "material has no \"shader\"";
    return nullptr;
  }
  // items() also walks arrays, with "0", "1" and so on as keys, so without this check a list would
  // be read as properties with those names.
  for (const char* key : {"colors", "floats", "textures"}) {
    if (j.contains(key) && !j[key].is_object())
      return (error = std::string("material \"") + key + "\" is not an object"), nullptr;
  }
  auto m = std::make_shared<Material>(j["shader"].get<std::string>());
  m->set_name(name);
  Vector2 scale{1, 1}, offset{0, 0};
  if (!OptVec2(j, "mainTextureScale", scale) || !OptVec2(j, "mainTextureOffset", offset)) {
    error = "material main texture scale or offset is malformed";
    return nullptr;
  }
  m->set_mainTextureScale(scale);
  m->set_mainTextureOffset(offset);
  if (j.contains("renderQueue")) {
    // A whole number written with a fraction, such as 5.0, is parsed as a float and refused here.
    // When the member is missing, the material keeps the queue it was constructed with.
    if (!j["renderQueue"].is_number_integer()) {
      error = "material \"renderQueue\" is not an integer";
      return nullptr;
    }
    m->set_renderQueue(j["renderQueue"].get<int>());
  }
  if (!MaterialProps(*m, j, bundle, error)) return nullptr;
  return m;
}

// The view reads `bytes` in place. Failure is reported by a discarded value, which the caller must
// test before using the result; `error` tells excessive nesting from broken syntax.
Json ParseJson(const Bytes& bytes, std::string& error) {
  bool tooDeep = false;
  Json j = ParseJsonLimited<Json>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), tooDeep);
  if (j.is_discarded()) error = tooDeep ? JsonTooDeepMessage() : "not valid JSON";
  return j;
}

}  // namespace

std::shared_ptr<Object> DecodeAsset(const std::string& type, const std::string& name, const Bytes& bytes,
                                    AssetBundle* bundle, std::string& error) {
  if (type == TextAsset::kTypeName) return std::make_shared<TextAsset>(name, bytes);
  if (type == Texture2D::kTypeName) return DecodeTexture(name, bytes, error);
  if (type == AudioClip::kTypeName) {
    // Bundle clips preload their data: the sound manager's speech and exclusive channels play only a
    // clip that is loaded, and nothing else would ever load it. Samples that do not decode leave it Failed.
    auto clip = AudioClip::FromEncoded(name, bytes, &error);
    if (clip) clip->LoadAudioDataNow();
    return clip;
  }
  if (type == Font::kTypeName) return Font::FromBytes(name, bytes, &error);
  if (type == GameObjectTemplate::kTypeName) return DecodeTemplate(name, bytes, bundle, error);
  if (type == AssetBundleManifest::kTypeName) {
    auto m = std::make_shared<AssetBundleManifest>();
    // Needs a text copy, since FromJson takes a string.
    if (!m->FromJson(std::string(bytes.begin(), bytes.end()), error)) return nullptr;
    return m;
  }
  // The types handled above take their bytes as they are; from here on the entry must be JSON. An
  // unknown type whose bytes do not parse therefore reports the JSON error, not the unknown type.
  Json j = ParseJson(bytes, error);
  if (j.is_discarded()) return nullptr;
  if (type == Sprite::kTypeName) return DecodeSprite(name, j, bundle, error);
  if (type == Material::kTypeName) return DecodeMaterial(name, j, bundle, error);
  error = "unknown asset type \"" + type + "\"";
  return nullptr;
}

}  // namespace engine
