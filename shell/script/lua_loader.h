// LuaLoader: the script host's file source. Scripts come only from the Lua bundles of the data root,
// never from loose files.
//
// Constructing one installs it as the process-wide script file source in bundle mode; destroying it
// uninstalls it. AddBundle reads a scrambled Lua bundle, leaves its unscrambled copy beside it (same
// stem, extension ".bytes"), opens that copy and registers it as a search bundle under its short key
// ("lua/lua_ui_bag.assetbundle" -> "lua_ui_bag"). Registering a key again replaces (and closes) the
// bundle it had. Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "engine/lua/lua_file_source.h"

class LuaLoader : public engine::LuaFileSource {
 public:
  LuaLoader();
  ~LuaLoader() override;

  // Registers one Lua bundle by its name relative to the data root ("lua/lua_ui_bag.assetbundle"). A
  // missing file is skipped without a message. A name without '/' or a file segment without '.' raises
  // std::invalid_argument; a ".bytes" copy that cannot be written raises std::runtime_error naming it.
  void AddBundle(std::string_view bundleName);

  // The bundle registered under a search key, or none.
  std::shared_ptr<engine::AssetBundle> Bundle(const std::string& key) const;

  // The data root Lua bundles are read from: Util::LocalDataRoot().
  static std::string DataRoot();
  // Util::SetDataRootOverride (tests); empty restores the rule. Main thread.
  static void SetDataRoot(std::string root);

  // "lua/lua_ui_bag.assetbundle" -> "lua_ui_bag".
  static std::string SearchKey(std::string_view bundleName);
  // The bundle's file path below `dataRoot`, with its name lower-cased and its file segment rebuilt.
  static std::string BundlePath(std::string_view bundleName, const std::string& dataRoot);

 private:
  std::map<std::string, std::shared_ptr<engine::AssetBundle>> bundles_;
};
