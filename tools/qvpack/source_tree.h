// SourceTree: a game's source folder read into memory and checked, before a build writes anything.
//
//   SRC/version.json               {"package": 1, "game": "1000", "build": "1"} (optional)
//   SRC/bundles/<name>/...         one asset bundle per folder, "<name>.assetbundle"; the file's
//                                  extension gives the asset type (see AssetTypeOfFile)
//   SRC/bundles/<name>/bundle.json {"dependencies": ["ui_common"], "compressed": false, "variant": false}
//   SRC/lua/<module path>.lua      scripts; "Logic/Network.lua" is module "Logic/Network"
//   SRC/zzq_res/...                loose pictures, copied as they are
//   SRC/resources/...              built-in templates and the start scene (used by `package`, not here)
//
// Loading reads every file, decodes pictures, sounds and fonts, parses the JSON assets and
// syntax-checks every Lua source; the first problem stops it with a message naming the file. Main
// thread only (it creates engine assets to check them).
#pragma once
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace qvpack {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

struct SourceAsset {
  std::string name;  // path inside the bundle folder, e.g. "icons/btn.png"
  std::string type;  // index spelling: "Texture2D", "AudioClip", ...
  std::string file;  // for messages: "bundles/ui_main/icons/btn.png"
  engine::Bytes bytes;
  Json json;                  // sprites, materials, templates
  int width = 0, height = 0;  // pictures
};

struct SourceBundle {
  std::string name;  // "ui_main.assetbundle"
  std::string folder;
  std::vector<std::string> dependencies;  // direct, as bundle names
  bool compressed = false;
  bool variant = false;
  std::vector<SourceAsset> assets;
};

struct LuaModule {
  std::string module;  // "Logic/Network"
  std::string file;    // for messages: "lua/Logic/Network.lua"
  std::string bundle;  // "lua/lua_logic.assetbundle"
  std::string asset;   // "network.lua.bytes"
  std::string text;
};

struct LooseFile {
  std::string path;  // relative to the package root, e.g. "zzq_res/zzq_loading.png"
  engine::Bytes bytes;
};

struct VersionInfo {
  int64_t package = 1;
  std::string game = "1000";
  std::string build = "1";
};

struct SourceTree {
  std::vector<SourceBundle> bundles;  // sorted by name
  std::vector<LuaModule> lua;         // sorted by bundle, then asset
  std::vector<LooseFile> loose;
  VersionInfo version;
};

// The asset type a bundle file holds by its name ("x.prefab.json" -> "GameObject"); "" when unknown.
std::string AssetTypeOfFile(const std::string& fileName);
// "ui_main" -> "ui_main.assetbundle"; a name that already ends so is kept.
std::string BundleNameOf(const std::string& name);
// A game version names a server folder and a version.txt field: no '|', '/', '\\', blanks, control
// characters, "." or "..". A build version has no '|' or control characters. Empty means fine.
std::string CheckGameVersion(const std::string& v);
std::string CheckBuildVersion(const std::string& v);

// Reads SRC (see above) and the engine's Lua library folder `engineLib` (its scripts join the module
// tree, "Engine/Vector3" lands in "lua/lua_engine.assetbundle"). False with `error` on the first fault.
bool LoadSourceTree(const fs::path& src, const fs::path& engineLib, SourceTree& out, std::string& error);

// The Lua syntax check: compiles `text` without running it. Empty when it compiles, else LuaJIT's
// message, which starts with `chunkName`.
std::string CheckLuaSyntax(const std::string& text, const std::string& chunkName);

}  // namespace qvpack
