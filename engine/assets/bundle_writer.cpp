/*
 * Gathers assets in memory in their stored form and turns them into a zip archive with a JSON
 * index, and works out the ordered dependency lists of a set of bundles. The Add methods of
 * BundleWriter only append; validation waits for Check at the start of WriteToMemory, so a sprite
 * may be added before its texture. WriteToFile saves the finished bytes. ManifestBuilder collects
 * bundles, Build expands each one through Closure, and WriteManifestBundle passes the result
 * through a BundleWriter. Failures return false with a message in `error`.
 */
#include "engine/assets/bundle_writer.h"

#include <zip.h>

#include <algorithm>
#include <set>

#include "engine/assets/bundle_archive.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/io/file_util.h"

namespace engine {

namespace {

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The name becomes part of an entry path. Inner slashes are fine ("ui/icon"), but ".." is refused
// anywhere, even in "a..b".
bool BadName(const std::string& name) {
  return name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
         name.find('\\') != std::string::npos || name == BundleIndex::kEntryName;
}

// libzip keeps every added source until zip_close, and writes the archive into `src`.
bool ReadSource(zip_source_t* src, Bytes& out) {
  if (zip_source_open(src) < 0) return false;
  zip_source_seek(src, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  // If the tell fails, size is -1: `out` is emptied, `got` stays 0, and 0 != -1 reports the
  // failure. A short read fails the same way.
  out.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
  const zip_int64_t got = size > 0 ? zip_source_read(src, out.data(), out.size()) : 0;
  zip_source_close(src);
  return got == size;
}

// The last argument 0 makes libzip neither copy nor free the bytes, so `data` must stay alive and
// unchanged until zip_close has run.
bool AddEntry(zip_t* z, const std::string& path, const Bytes& data, bool deflate, std::string& error) {
  zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
  const zip_int64_t idx = s ? zip_file_add(z, path.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
  if (idx < 0) {
    // zip_file_add takes over the source only when it succeeds; on failure it is still ours to
    // free.
    if (s) zip_source_free(s);
    error = "cannot add entry \"" + path + "\": " + zip_strerror(z);
    return false;
  }
  // Store has to be asked for explicitly, because libzip compresses new entries by default.
  zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  return true;
}

}  // namespace

BundleWriter::BundleWriter(std::string bundleName) : bundle_name_(std::move(bundleName)) {}

// Nothing is checked here. `sprite_texture` starts empty, which Check reads as "needs no texture".
void BundleWriter::Add(std::string name, std::string type, Bytes stored) {
  assets_.push_back({std::move(name), std::move(type), std::move(stored), {}});
}

void BundleWriter::AddText(std::string name, std::string_view text) {
  Add(std::move(name), TextAsset::kTypeName, ToBytes(text));
}
void BundleWriter::AddBytes(std::string name, Bytes bytes) {
  Add(std::move(name), TextAsset::kTypeName, std::move(bytes));
}
void BundleWriter::AddTexture(std::string name, const Texture2D& texture) {
  Add(std::move(name), Texture2D::kTypeName, texture.EncodeToPNG());
}
void BundleWriter::AddImage(std::string name, Bytes pngOrJpeg) {
  Add(std::move(name), Texture2D::kTypeName, std::move(pngOrJpeg));
}
void BundleWriter::AddAudio(std::string name, Bytes encoded) { Add(std::move(name), "AudioClip", std::move(encoded)); }
void BundleWriter::AddFont(std::string name, Bytes fontFile) { Add(std::move(name), "Font", std::move(fontFile)); }

void BundleWriter::AddSprite(std::string name, Json texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
  Json j = {{"texture", texture},
            {"rect", {rect.x, rect.y, rect.width, rect.height}},
            {"pivot", {pivot.x, pivot.y}},
            {"pixelsPerUnit", pixelsPerUnit}};
  Add(std::move(name), "Sprite", ToBytes(j.dump()));
  // Relies on Add having just put the sprite at the back. Only a plain string is recorded for
  // Check; any other form of reference is written out unchecked.
  if (texture.is_string()) assets_.back().sprite_texture = texture.get<std::string>();
}

void BundleWriter::AddMaterial(std::string name, const Material& m, const std::map<std::string, Json>& textures) {
  // Explicit objects, so that a material without properties writes {} and not null.
  Json colors = Json::object(), floats = Json::object(), texs = Json::object();
  for (const auto& [prop, c] : m.colors()) colors[prop] = {c.r, c.g, c.b, c.a};
  for (const auto& [prop, f] : m.floats()) floats[prop] = f;
  // References come from the argument, not from m.textures(), which holds loaded textures and no
  // names to write.
  for (const auto& [prop, ref] : textures) texs[prop] = ref;
  const Vector2 s = m.mainTextureScale(), o = m.mainTextureOffset();
  Json j = {{"shader", m.shader()},
            {"colors", colors},
            {"floats", floats},
            {"textures", texs},
            {"mainTextureScale", {s.x, s.y}},
            {"mainTextureOffset", {o.x, o.y}},
            {"renderQueue", m.renderQueue()}};
  Add(std::move(name), Material::kTypeName, ToBytes(j.dump()));
}

void BundleWriter::AddTemplate(std::string name, const Json& tree) {
  Add(std::move(name), GameObjectTemplate::kTypeName, ToBytes(tree.dump(1)));
}

void BundleWriter::AddManifest(const AssetBundleManifest& manifest) {
  Add(AssetBundleManifest::kAssetName, AssetBundleManifest::kTypeName, ToBytes(manifest.ToJson()));
}

bool BundleWriter::Check(std::string& error) const {
  const std::string where = "bundle " + bundle_name_ + ": ";
  // Keyed by lower-case name and type: "Icon" and "icon" of one type clash, while a sprite and a
  // texture may share a name.
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& a : assets_) {
    if (BadName(a.name)) return (error = where + "bad asset name \"" + a.name + "\""), false;
    if (!IsKnownAssetType(a.type)) return (error = where + "unknown type \"" + a.type + "\" of " + a.name), false;
    if (!seen.emplace(LowerAssetName(a.name), a.type).second)
      return (error = where + a.type + " \"" + a.name + "\" is added twice"), false;
    // Decodes into a throwaway 1x1 texture just to prove the picture loads; `error` receives the
    // reason and is then wrapped with the bundle and asset name.
    if (a.type == Texture2D::kTypeName && !Texture2D(1, 1, TextureFormat::RGBA32, false).LoadImage(a.stored, &error))
      return (error = where + "texture \"" + a.name + "\": " + error), false;
  }
  // A second pass, because `seen` must hold all the assets before a sprite's texture can be looked
  // up.
  for (const auto& a : assets_) {
    if (a.sprite_texture.empty() || seen.count({LowerAssetName(a.sprite_texture), Texture2D::kTypeName})) continue;
    error = where + "sprite \"" + a.name + "\" needs texture \"" + a.sprite_texture + "\", which is not in the bundle";
    return false;
  }
  return true;
}

bool BundleWriter::WriteToMemory(Bytes& out, std::string& error) const {
  if (!Check(error)) return false;
  BundleWriter::Json index = {{"format", BundleIndex::kFormat}, {"bundle", bundle_name_}, {"assets", Json::array()}};
  std::vector<std::string> paths;
  for (const auto& a : assets_) {
    // Built from the same type and lower-case name that Check found unique. A sprite "Hero" goes
    // to "assets/Sprite/hero", while the index keeps the spelling "Hero".
    paths.push_back("assets/" + a.type + "/" + LowerAssetName(a.name));
    index["assets"].push_back({{"name", a.name}, {"type", a.type}, {"entry", paths.back()}});
  }
  const Bytes index_bytes = ToBytes(index.dump(1));
  zip_error_t ze;
  zip_error_init(&ze);
  // An empty growable buffer; zip_close writes the finished archive into it.
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* z = src ? zip_open_from_source(src, ZIP_TRUNCATE, &ze) : nullptr;
  if (!z) {
    if (src) zip_source_free(src);
    error = "bundle " + bundle_name_ + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);
  // Closing or discarding the archive drops its reference to `src`. This extra one keeps the
  // buffer readable for ReadSource and is released at the end.
  zip_source_keep(src);
  bool ok = AddEntry(z, BundleIndex::kEntryName, index_bytes, deflate_, error);
  // Stops at the first failure, so `error` keeps that entry's message.
  for (size_t i = 0; ok && i < assets_.size(); ++i) ok = AddEntry(z, paths[i], assets_[i].stored, deflate_, error);
  if (!ok) {
    zip_discard(z);
  } else if (zip_close(z) < 0) {
    // A failed close leaves `z` open: its message must be read before zip_discard destroys it.
    error = "bundle " + bundle_name_ + ": " + zip_strerror(z);
    zip_discard(z);
    ok = false;
  } else if (!ReadSource(src, out)) {
    error = "bundle " + bundle_name_ + ": cannot read the written archive";
    ok = false;
  }
  zip_source_free(src);
  return ok;
}

bool BundleWriter::WriteToFile(const std::string& path, std::string& error) const {
  Bytes bytes;
  // The archive is complete in memory before the path is touched, so a failed check leaves an
  // existing file as it was.
  if (!WriteToMemory(bytes, error)) return false;
  IoStatus st = WriteAtomic(path, bytes);
  if (!st) error = "bundle " + bundle_name_ + ": " + st.error();
  return st.ok();
}

void ManifestBuilder::AddBundle(std::string name, std::vector<std::string> directDependencies, bool hasVariant) {
  bundles_.push_back({std::move(name), std::move(directDependencies), hasVariant});
}

// The pointer is into `bundles_` and holds only until the next AddBundle.
const ManifestBuilder::Bundle* ManifestBuilder::Find(const std::string& name) const {
  auto it = std::find_if(bundles_.begin(), bundles_.end(), [&](const Bundle& b) { return b.name == name; });
  return it == bundles_.end() ? nullptr : &*it;
}

// Depth-first: each direct dependency, then its own list. A dependency already listed and no longer on
// the stack has been expanded (and checked for cycles) before.
bool ManifestBuilder::Closure(const std::string& name, std::vector<std::string>& stack, std::vector<std::string>& out,
                              std::string& error) const {
  // `name` must be a known bundle, since the result of Find is used unchecked below. Build passes
  // names from `bundles_`, and the recursion passes only dependencies found first.
  stack.push_back(name);
  for (const auto& dep : Find(name)->direct) {
    if (!Find(dep)) return (error = "bundle " + name + " depends on unknown bundle " + dep), false;
    // Must come before the `out` test: with A -> B -> C -> B, B is already in `out` and would be
    // skipped, hiding the cycle. Here it reports "A -> B -> C -> B".
    if (std::find(stack.begin(), stack.end(), dep) != stack.end()) {
      error = "dependency cycle: ";
      for (const auto& s : stack) error += s + " -> ";
      error += dep;
      return false;
    }
    if (std::find(out.begin(), out.end(), dep) != out.end()) continue;
    // With A needing B and D, and both of those needing C, A's list becomes B, C, D; the second C
    // is skipped.
    out.push_back(dep);
    if (!Closure(dep, stack, out, error)) return false;
  }
  stack.pop_back();
  return true;
}

bool ManifestBuilder::Build(AssetBundleManifest& out, std::string& error) const {
  std::set<std::string> names;
  for (const auto& b : bundles_)
    if (!names.insert(b.name).second) return (error = "bundle " + b.name + " is added twice"), false;
  // All lists are computed before `out` is touched, so a cycle or unknown dependency leaves the
  // caller's manifest unchanged.
  std::vector<std::vector<std::string>> lists;
  for (const auto& b : bundles_) {
    std::vector<std::string> stack, all;
    if (!Closure(b.name, stack, all, error)) return false;
    lists.push_back(std::move(all));
  }
  std::vector<std::string> variants;
  for (size_t i = 0; i < bundles_.size(); ++i) {
    out.SetBundle(bundles_[i].name, bundles_[i].direct, std::move(lists[i]));
    if (bundles_[i].variant) variants.push_back(bundles_[i].name);
  }
  out.SetVariants(std::move(variants));
  return true;
}

bool ManifestBuilder::WriteManifestBundle(const std::string& path, std::string& error) const {
  AssetBundleManifest m;
  if (!Build(m, error)) return false;
  BundleWriter w(AssetBundleManifest::kBundleName);
  w.AddManifest(m);
  return w.WriteToFile(path, error);
}

}  // namespace engine
