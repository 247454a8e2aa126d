// `qvpack build`: a game's source folder (source_tree.h) to a package root.
//
//   OUT/StreamingAssets                the manifest bundle: every asset bundle with its dependencies
//   OUT/<bundle>.assetbundle           one per SRC/bundles/<bundle>/
//   OUT/lua/lua_<folder>.assetbundle   the scripts by the loader's module-to-bundle rule, each file
//                                      scrambled with the content key
//   OUT/zzq_res/...                    loose pictures
//   OUT/files.txt, version.txt, buildversion.txt
//
// Everything is read and checked first (Lua syntax, decodable assets, references, dependency cycles);
// the output is then written into a folder beside OUT and moved into place, so a failed build leaves OUT
// as it was. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvpack {

struct BuildOptions {
  std::filesystem::path src, out;
  std::string key;                        // the content key; the client's built-in one by default
  std::filesystem::path engineLib;        // the engine's Lua library; empty: none
  std::optional<int64_t> packageVersion;  // override SRC/version.json
  std::optional<std::string> gameVersion, buildVersion;
};

struct BuildSummary {
  int assetBundles = 0, luaBundles = 0, luaModules = 0, files = 0;
  std::vector<std::string> warnings;  // e.g. scripts in a bundle the script host never registers
};

// The key the client unscrambles with unless its AppConst.password setting is changed.
std::string DefaultContentKey();
// The engine's Lua library folder this tool was built with.
std::string DefaultEngineLib();

bool RunBuild(const BuildOptions& options, BuildSummary& summary, std::string& error);

}  // namespace qvpack
