/*
 * Reads a source folder into a SourceTree and rejects mistakes before anything is built.
 * LoadSourceTree takes the version, the bundles, the Lua modules and the loose files in that order
 * and stops at the first error, with a message that names the file or folder at fault. Bundle
 * assets get their type from the file name and are then decoded or parsed by CheckAsset; Lua
 * modules from the project and the engine library are merged into one sorted list, checked for
 * clashes and compiled. File contents are kept in memory in the result.
 */
#include "tools/qvpack/source_tree.h"

#include <algorithm>
#include <lua.hpp>
#include <map>

#include "engine/assets/audio_clip.h"
#include "engine/assets/font.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/io/file_util.h"
#include "engine/io/json_limits.h"
#include "engine/lua/lua_file_source.h"

namespace qvpack {

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 0x7f would be where char is signed.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The size test comes first, since the subtraction would wrap for a string shorter than the tail.
bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Editor and system droppings (".gitkeep", ".DS_Store") are not sources.
bool Hidden(const std::string& relative) { return relative.front() == '.' || relative.find("/.") != std::string::npos; }

// Every non-hidden file below `dir` as paths relative to it; a missing folder has none.
bool ListRelative(const fs::path& dir, std::vector<std::string>& out, std::string& error) {
  out.clear();
  if (!engine::DirectoryExists(dir)) return true;
  auto files = engine::ListFilesRecursive(dir);
  if (!files) return (error = files.error()), false;
  const std::string prefix = engine::NormalizePath(dir.string());
  for (const std::string& f : files.value()) {
    std::string rel = f.substr(prefix.size());
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    // Hidden looks at the first character, so the empty test has to come before it.
    if (!rel.empty() && !Hidden(rel)) out.push_back(rel);
  }
  return true;
}

bool ReadFile(const fs::path& path, engine::Bytes& out, std::string& error) {
  auto bytes = engine::ReadAllBytes(path);
  if (!bytes) return (error = bytes.error()), false;
  out = std::move(bytes).value();
  return true;
}

// Succeeds only for a JSON object, so callers can look up keys without checking the type again.
// Excessive nesting is tested first to get its own message.
bool ParseJson(const std::string& file, const engine::Bytes& bytes, Json& out, std::string& error) {
  bool tooDeep = false;
  out = engine::ParseJsonLimited<Json>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                       tooDeep);
  if (tooDeep) return (error = file + ": " + engine::JsonTooDeepMessage()), false;
  if (out.is_discarded() || !out.is_object()) return (error = file + ": not a JSON object"), false;
  return true;
}

// Rejects keys the convention does not know, so a misspelt option is not silently ignored.
bool OnlyKeys(const Json& j, std::initializer_list<const char*> keys, const std::string& file, std::string& error) {
  for (const auto& item : j.items()) {
    const std::string& k = item.key();
    if (std::none_of(keys.begin(), keys.end(), [&](const char* known) { return k == known; }))
      return (error = file + ": unknown key \"" + k + "\""), false;
  }
  return true;
}

// "texture" and "rect" are required, "pivot" and "pixelsPerUnit" optional. Each lookup is guarded
// by contains, because operator[] on a const JSON object must not be given a missing key.
bool CheckSpriteJson(const SourceAsset& a, std::string& error) {
  const Json& j = a.json;
  auto numbers = [](const Json& v, size_t n) {
    return v.is_array() && v.size() == n &&
           std::all_of(v.begin(), v.end(), [](const Json& x) { return x.is_number(); });
  };
  if (!j.contains("texture") || !(j["texture"].is_string() || j["texture"].is_object()))
    return (error = a.file + ": a sprite needs \"texture\", a name or an asset reference"), false;
  if (!j.contains("rect") || !numbers(j["rect"], 4)) return (error = a.file + ": \"rect\" must be [x, y, w, h]"), false;
  if (j.contains("pivot") && !numbers(j["pivot"], 2)) return (error = a.file + ": \"pivot\" must be [x, y]"), false;
  if (j.contains("pixelsPerUnit") && !j["pixelsPerUnit"].is_number())
    return (error = a.file + ": \"pixelsPerUnit\" must be a number"), false;
  return OnlyKeys(j, {"texture", "rect", "pivot", "pixelsPerUnit"}, a.file, error);
}

// Decodes or parses the asset as the engine will, so a broken file fails the build, not the game.
bool CheckAsset(SourceAsset& a, std::string& error) {
  std::string why;
  if (a.type == engine::Texture2D::kTypeName) {
    // The 1x1 size is only a starting value; LoadImage replaces it, and the decoded size is kept
    // in the asset.
    engine::Texture2D t(1, 1, engine::TextureFormat::RGBA32, false);
    if (!t.LoadImage(a.bytes, &why)) return (error = a.file + ": not a PNG or JPEG picture (" + why + ")"), false;
    a.width = t.width(), a.height = t.height();
    return true;
  }
  if (a.type == engine::AudioClip::kTypeName) {
    if (!engine::AudioClip::FromEncoded(a.name, a.bytes, &why))
      return (error = a.file + ": not a readable sound (" + why + ")"), false;
    return true;
  }
  if (a.type == engine::Font::kTypeName) {
    if (!engine::Font::FromBytes(a.name, a.bytes, &why)) return (error = a.file + ": not a font (" + why + ")"), false;
    return true;
  }
  // Text is taken as it is. That includes a plain "data.json", whose type is TextAsset, so its
  // JSON is not parsed here.
  if (a.type == engine::TextAsset::kTypeName) return true;
  if (!ParseJson(a.file, a.bytes, a.json, error)) return false;
  if (a.type == engine::Sprite::kTypeName) return CheckSpriteJson(a, error);
  if (a.type == engine::Material::kTypeName) {
    // Here the JSON is not const, so operator[] on a missing key would insert a null into the
    // asset; contains prevents that.
    if (!a.json.contains("shader") || !a.json["shader"].is_string())
      return (error = a.file + ": a material needs \"shader\", a name"), false;
    if (a.json.contains("textures") && !a.json["textures"].is_object())
      return (error = a.file + ": \"textures\" must map properties to asset references"), false;
  }
  // Prefab templates also end here: for them only the check for a JSON object applies.
  return true;
}

// Keys that are absent leave the bundle's own defaults in place, so an empty object is a valid
// options file.
bool LoadBundleOptions(const fs::path& file, SourceBundle& b, std::string& error) {
  engine::Bytes bytes;
  Json j;
  const std::string label = file.string();
  if (!ReadFile(file, bytes, error) || !ParseJson(label, bytes, j, error)) return false;
  if (!OnlyKeys(j, {"dependencies", "compressed", "variant"}, label, error)) return false;
  if (j.contains("dependencies")) {
    const Json& deps = j["dependencies"];
    if (!deps.is_array() || !std::all_of(deps.begin(), deps.end(), [](const Json& d) { return d.is_string(); }))
      return (error = label + ": \"dependencies\" must be a list of bundle names"), false;
    // Passed through BundleNameOf like the folder names, so "ui" and "ui.assetbundle" mean the
    // same dependency.
    for (const auto& d : deps) b.dependencies.push_back(BundleNameOf(d.get<std::string>()));
  }
  for (auto [key, flag] : {std::pair{"compressed", &b.compressed}, std::pair{"variant", &b.variant}}) {
    if (!j.contains(key)) continue;
    if (!j[key].is_boolean()) return (error = label + ": \"" + key + "\" must be true or false"), false;
    *flag = j[key].get<bool>();
  }
  return true;
}

bool LoadBundle(const fs::path& dir, const std::string& folder, SourceBundle& b, std::string& error) {
  b.name = BundleNameOf(folder);
  b.folder = dir.string();
  std::vector<std::string> files;
  if (!ListRelative(dir, files, error)) return false;
  for (const std::string& rel : files) {
    const fs::path path = dir / rel;
    // Only the file at the top of the bundle folder holds options; "sub/bundle.json" is packed as
    // an ordinary text asset.
    if (rel == "bundle.json") {
      if (!LoadBundleOptions(path, b, error)) return false;
      continue;
    }
    // The asset is named by its path within the bundle folder, extension included, such as
    // "icons/a.png".
    SourceAsset a{rel, AssetTypeOfFile(rel), path.string(), {}, {}, 0, 0};
    if (a.type.empty()) return (error = a.file + ": no asset type for this kind of file"), false;
    if (!ReadFile(path, a.bytes, error) || !CheckAsset(a, error)) return false;
    b.assets.push_back(std::move(a));
  }
  return true;
}

bool LoadBundles(const fs::path& root, std::vector<SourceBundle>& out, std::string& error) {
  if (!engine::DirectoryExists(root)) return true;
  std::error_code ec;
  std::vector<fs::path> dirs;
  for (const auto& e : fs::directory_iterator(root, ec)) {
    const std::string name = e.path().filename().string();
    // Hidden entries are passed over before the folder test, so a ".gitkeep" beside the bundle
    // folders is no error.
    if (name.front() == '.') continue;
    if (!e.is_directory()) return (error = e.path().string() + ": only bundle folders belong here"), false;
    dirs.push_back(e.path());
  }
  // If the folder cannot be opened, the iterator starts at its end and the loop runs zero times,
  // so the error has to be looked at afterwards.
  if (ec) return (error = "cannot read " + root.string() + ": " + ec.message()), false;
  // Directory iteration has no defined order; sorting gives the same bundle order, and the same
  // first error, on each run.
  std::sort(dirs.begin(), dirs.end());
  std::map<std::string, std::string> seen;  // lower-cased bundle name -> folder
  for (const auto& d : dirs) {
    SourceBundle b;
    if (!LoadBundle(d, d.filename().string(), b, error)) return false;
    // Lower-casing catches names that differ only in case. The folders "UI", "ui" and
    // "ui.assetbundle" all give the key "ui.assetbundle", so the second one met is reported with
    // the folder of the first.
    auto [it, fresh] = seen.emplace(Lower(b.name), b.folder);
    if (!fresh) return (error = b.folder + " and " + it->second + " make the same bundle " + b.name), false;
    out.push_back(std::move(b));
  }
  return true;
}

// Appends to `out` without clearing it, because LoadLua calls it once for the project and once for
// the engine library. A missing folder adds nothing.
bool LoadLuaFolder(const fs::path& root, std::vector<LuaModule>& out, std::string& error) {
  std::vector<std::string> files;
  if (!ListRelative(root, files, error)) return false;
  for (const std::string& rel : files) {
    const std::string file = (root / rel).string();
    if (!EndsWith(rel, ".lua")) return (error = file + ": only .lua files belong in the script folder"), false;
    LuaModule m;
    // Drops the four characters of ".lua": "ui/main.lua" becomes "ui/main".
    m.module = rel.substr(0, rel.size() - 4);
    m.file = file;
    // The loader reads '.' in a name as a folder separator, so such a file could never be found.
    if (engine::LuaFileSource::ModulePath(m.module) != m.module)
      return (error = file + ": a script name may not contain '.' or '\\'"), false;
    // Bundle and asset name come from the engine's own lookup, so a module is packed where the
    // loader will search for it.
    auto [key, asset] = engine::LuaFileSource::BundleLocation(m.module);
    m.bundle = "lua/" + key + ".assetbundle";
    m.asset = asset;
    engine::Bytes bytes;
    if (!ReadFile(root / rel, bytes, error)) return false;
    m.text.assign(bytes.begin(), bytes.end());
    out.push_back(std::move(m));
  }
  return true;
}

bool LoadLua(const fs::path& src, const fs::path& engineLib, std::vector<LuaModule>& out, std::string& error) {
  // An empty path means no engine library; a path that is given must exist, since LoadLuaFolder
  // would quietly treat a missing one as empty.
  if (!engineLib.empty() && !engine::DirectoryExists(engineLib))
    return (error = "the engine's Lua library folder " + engineLib.string() + " does not exist"), false;
  if (!LoadLuaFolder(src / "lua", out, error)) return false;
  if (!engineLib.empty() && !LoadLuaFolder(engineLib, out, error)) return false;
  // Sorting by bundle and then asset keeps the modules of one bundle together and puts clashing
  // ones next to each other, so the loop below only compares neighbours.
  std::sort(out.begin(), out.end(), [](const LuaModule& a, const LuaModule& b) {
    return std::tie(a.bundle, a.asset) < std::tie(b.bundle, b.asset);
  });
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i].bundle == out[i - 1].bundle && out[i].asset == out[i - 1].asset)
      return (error =
                  out[i - 1].file + " and " + out[i].file + " both become " + out[i].asset + " in " + out[i].bundle),
             false;
  }
  for (const LuaModule& m : out) {
    // Lua takes a chunk name that begins with "@" as a file name, so its messages show the path
    // and line.
    std::string why = CheckLuaSyntax(m.text, "@" + m.file);
    if (!why.empty()) return (error = "Lua syntax error: " + why), false;
  }
  return true;
}

// A missing file is accepted and leaves `v` as the caller set it up. When the file exists, each
// key in it is still optional.
bool LoadVersion(const fs::path& file, VersionInfo& v, std::string& error) {
  if (!engine::FileExists(file)) return true;
  engine::Bytes bytes;
  Json j;
  const std::string label = file.string();
  if (!ReadFile(file, bytes, error) || !ParseJson(label, bytes, j, error)) return false;
  if (!OnlyKeys(j, {"package", "game", "build"}, label, error)) return false;
  if (j.contains("package")) {
    if (!j["package"].is_number_integer()) return (error = label + ": \"package\" must be an integer"), false;
    v.package = j["package"].get<int64_t>();
  }
  for (auto [key, field] : {std::pair{"game", &v.game}, std::pair{"build", &v.build}}) {
    if (!j.contains(key)) continue;
    if (!j[key].is_string()) return (error = label + ": \"" + key + "\" must be a text"), false;
    *field = j[key].get<std::string>();
  }
  // Checks the final values, so a default that the file did not override is tested too. The build
  // version is looked at only once the game version has passed.
  std::string why = CheckGameVersion(v.game);
  if (why.empty()) why = CheckBuildVersion(v.build);
  if (!why.empty()) return (error = label + ": " + why), false;
  return true;
}

}  // namespace

// The first matching tail wins, so the compound ones must stay above ".json"; otherwise
// "hero.sprite.json" would become a text asset. Case is ignored, and an empty result means an
// unknown kind, which LoadBundle turns into an error.
std::string AssetTypeOfFile(const std::string& fileName) {
  const std::string n = Lower(fileName);
  static const std::vector<std::pair<const char*, const char*>> kByTail = {
      {".prefab.json", engine::GameObjectTemplate::kTypeName},
      {".mat.json", engine::Material::kTypeName},
      {".sprite.json", engine::Sprite::kTypeName},
      {".png", engine::Texture2D::kTypeName},
      {".jpg", engine::Texture2D::kTypeName},
      {".jpeg", engine::Texture2D::kTypeName},
      {".wav", engine::AudioClip::kTypeName},
      {".ogg", engine::AudioClip::kTypeName},
      {".flac", engine::AudioClip::kTypeName},
      {".ttf", engine::Font::kTypeName},
      {".otf", engine::Font::kTypeName},
      {".ttc", engine::Font::kTypeName},
      {".txt", engine::TextAsset::kTypeName},
      {".json", engine::TextAsset::kTypeName},
      {".bytes", engine::TextAsset::kTypeName},
      {".csv", engine::TextAsset::kTypeName},
      {".xml", engine::TextAsset::kTypeName},
  };
  for (const auto& [tail, type] : kByTail)
    if (EndsWith(n, tail)) return type;
  return "";
}

// The suffix test ignores case but the name keeps its spelling: "UI.AssetBundle" is returned
// unchanged, while "ui" becomes "ui.assetbundle".
std::string BundleNameOf(const std::string& name) {
  return EndsWith(Lower(name), ".assetbundle") ? name : name + ".assetbundle";
}

// Returns the complaint, or an empty string when the version is acceptable.
std::string CheckGameVersion(const std::string& v) {
  if (v.empty() || v == "." || v == "..") return "the game version \"" + v + "\" cannot name a server folder";
  // Unsigned, so the bytes of non-ASCII UTF-8 text lie above 0x7f and pass; as negative values
  // they would be taken for control characters.
  for (unsigned char c : v) {
    if (c <= ' ' || c == 0x7f || c == '|' || c == '/' || c == '\\')
      return "the game version \"" + v + "\" may not contain '|', slashes, blanks or control characters";
  }
  return "";
}

// Looser than the game version: an empty text, blanks and slashes are allowed. As there, an empty
// result means acceptable.
std::string CheckBuildVersion(const std::string& v) {
  for (unsigned char c : v) {
    if (c < ' ' || c == 0x7f || c == '|')
      return "the build version \"" + v + "\" may not contain '|' or control characters";
  }
  return "";
}

// Compiles the text in a throwaway Lua state without running it; an empty result means it
// compiled. `chunkName` must begin with a marker such as "@", which the fallback messages cut off.
std::string CheckLuaSyntax(const std::string& text, const std::string& chunkName) {
  lua_State* L = luaL_newstate();
  if (!L) return chunkName.substr(1) + ": cannot create a Lua state";
  std::string why;
  if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0) {
    const char* msg = lua_tostring(L, -1);
    // Copied into a std::string before lua_close, because the message belongs to the Lua state and
    // goes away with it.
    why = msg ? msg : chunkName.substr(1) + ": does not compile";
  }
  lua_close(L);
  return why;
}

bool LoadSourceTree(const fs::path& src, const fs::path& engineLib, SourceTree& out, std::string& error) {
  // Starts from an empty tree, so nothing from an earlier load remains. After a failure `out` may
  // be partly filled and should not be used.
  out = SourceTree{};
  if (!engine::DirectoryExists(src)) return (error = "the source folder " + src.string() + " does not exist"), false;
  if (!LoadVersion(src / "version.json", out.version, error)) return false;
  if (!LoadBundles(src / "bundles", out.bundles, error)) return false;
  if (!LoadLua(src, engineLib, out.lua, error)) return false;
  std::vector<std::string> loose;
  if (!ListRelative(src / "zzq_res", loose, error)) return false;
  for (const std::string& rel : loose) {
    // The stored name keeps the "zzq_res/" prefix, so it is relative to the source folder:
    // "zzq_res/a/b.bin" for the listed file "a/b.bin".
    LooseFile f{"zzq_res/" + rel, {}};
    if (!ReadFile(src / "zzq_res" / rel, f.bytes, error)) return false;
    out.loose.push_back(std::move(f));
  }
  return true;
}

}  // namespace qvpack
