// LuaBundleFixture: a data root holding scrambled Lua bundles, built the way the packer builds them, for
// tests that boot the script host (script host, hot update, end-to-end).
//
//   LuaBundleFixture lua(root);                          // root: an existing folder, the data root
//   lua.AddScript("Main", "function Main() end");        // -> lua/lua.assetbundle, "main.lua.bytes"
//   lua.AddScript("Logic/Network", "Network = {}");      // -> lua/lua_logic.assetbundle
//   lua.AddEngineLibrary(QV_LUA_LIB_DIR);                // the engine's Lua library -> lua_engine
//   lua.Write();                                         // every bundle, scrambled with the key
//
// Scripts are placed by module path with the script host's rule (a path without '.lua'; see Place).
// Write throws std::runtime_error naming what failed. Not thread-safe.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class LuaBundleFixture {
 public:
  // `key`: the content key to scramble with; empty takes AppConst.password at Write time.
  explicit LuaBundleFixture(std::filesystem::path dataRoot, std::string key = {});

  void AddScript(std::string_view modulePath, std::string_view text);
  // Every "*.lua" below `libDir` ("<libDir>/Engine/Init.lua" is the module "Engine/Init").
  void AddEngineLibrary(const std::filesystem::path& libDir);
  // Writes each bundle to <data root>/lua/<key>.assetbundle, replacing what is there.
  void Write() const;

  // Bundle names written ("lua/lua_logic.assetbundle"), sorted.
  std::vector<std::string> BundleNames() const;
  std::filesystem::path BundlePath(std::string_view bundleName) const { return root_ / std::string(bundleName); }

  // The packer's content scrambling: byte i XOR key[i mod |key|].
  static void Scramble(std::vector<uint8_t>& bytes, std::string_view key);

 private:
  std::filesystem::path root_;
  std::string key_;
  std::map<std::string, std::map<std::string, std::string>> bundles_;  // bundle -> asset -> text
};
