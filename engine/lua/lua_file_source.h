// LuaFileSource: where `require`, `dofile` and the host's file runs find script text.
//
// Two modes. Loose mode looks for "<search path>/<module path>.lua" in the search paths, in the order they
// were added. Bundle mode looks only in registered search bundles: the module path "Logic/Network" is the
// text asset "network.lua.bytes" of the bundle registered as "lua_logic" ("UI/Bag/BagPanel" is
// "bagpanel.lua.bytes" of "lua_ui_bag"); a path without folders, like "Main", is in "lua". A search bundle
// is any function returning the bytes of a named text asset, so this needs no asset library; the
// framework plugs its asset bundles in.
//
// Names are accepted as module paths ("Logic/Network"), require names ("Logic.Network") or file names
// ("Logic/Network.lua"). One source may be installed process-wide (SetCurrent); a LuaState without a
// source of its own uses it. Main thread only.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class LuaFileSource {
 public:
  // Bytes of the named text asset, or nothing when the bundle has no such asset.
  using TextAssetReader = std::function<std::optional<std::string>(const std::string& asset_name)>;

  LuaFileSource() = default;
  virtual ~LuaFileSource();
  LuaFileSource(const LuaFileSource&) = delete;
  LuaFileSource& operator=(const LuaFileSource&) = delete;

  void AddSearchPath(std::string dir);  // a path already present is not added again
  const std::vector<std::string>& search_paths() const { return search_paths_; }

  void SetBundleMode(bool on) { bundle_mode_ = on; }
  bool bundle_mode() const { return bundle_mode_; }
  // Registers (or replaces) the search bundle under `key`, e.g. "lua_logic".
  void AddSearchBundle(std::string key, TextAssetReader reader);
  void RemoveSearchBundle(const std::string& key);
  bool HasSearchBundle(const std::string& key) const { return bundles_.count(key) != 0; }

  // The script text, or nothing when it is not found.
  std::optional<std::string> ReadFile(std::string_view name) const;

  // "Logic.Network", "Logic/Network.lua", "Logic\\Network" -> "Logic/Network".
  static std::string ModulePath(std::string_view name);
  // "Logic/Network" -> {"lua_logic", "network.lua.bytes"}; "Main" -> {"lua", "main.lua.bytes"}.
  static std::pair<std::string, std::string> BundleLocation(std::string_view module_path);

  // The process-wide source (null when none); the caller keeps ownership.
  static LuaFileSource* Current();
  static void SetCurrent(LuaFileSource* source);

 private:
  std::vector<std::string> search_paths_;
  bool bundle_mode_ = false;
  std::map<std::string, TextAssetReader> bundles_;
};

}  // namespace engine
