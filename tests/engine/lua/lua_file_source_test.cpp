// Script lookup: loose search paths and registered search bundles.
#include <gtest/gtest.h>

#include <map>

#include "tests/engine/lua/lua_fixture.h"

namespace engine::luatest {
namespace {

// A module path maps to a bundle and an asset, both in lower case. Directory parts are joined to
// "lua" with underscores and the last part becomes the asset name. "UI/Bag/BagPanel" gives bundle
// "lua_ui_bag" and asset "bagpanel.lua.bytes", while "Main" has no directory and lands in plain
// "lua". Dots separate parts just as slashes do, except that a trailing ".lua" is an extension.
TEST(LuaFileSource, BundleLocationOfModulePaths) {
  struct Case {
    const char* name;
    const char* key;
    const char* asset;
  };
  for (const Case& c : {Case{"Logic/Network", "lua_logic", "network.lua.bytes"}, Case{"Main", "lua", "main.lua.bytes"},
                        Case{"Main.lua", "lua", "main.lua.bytes"}, Case{"Logic.Game", "lua_logic", "game.lua.bytes"},
                        Case{"UI/Bag/BagPanel", "lua_ui_bag", "bagpanel.lua.bytes"}}) {
    auto [key, asset] = LuaFileSource::BundleLocation(LuaFileSource::ModulePath(c.name));
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(asset, c.asset) << c.name;
  }
}

// A bundle of text assets kept in memory.
LuaFileSource::TextAssetReader Bundle(std::map<std::string, std::string> assets) {
  // The map is captured by value, so the reader stays usable after Bundle() returns. A missing
  // asset yields nullopt rather than an empty script.
  return [assets](const std::string& name) -> std::optional<std::string> {
    auto it = assets.find(name);
    if (it == assets.end()) return std::nullopt;
    return it->second;
  };
}

class SearchBundles : public LuaTest {
 protected:
  SearchBundles() {
    source_.SetBundleMode(true);
    source_.AddSearchPath(ScriptDir());  // ignored in bundle mode
    source_.AddSearchBundle("lua_logic", Bundle({{"network.lua.bytes", "Network = {started = true} return 'net'"},
                                                 {"broken.lua.bytes", "this is not lua"}}));
    source_.AddSearchBundle("lua",
                            Bundle({{"main.lua.bytes", "require('Logic.Network') function Main() return 1 end"}}));
    lua_->SetFileSource(&source_);
  }
  LuaFileSource source_;
};

TEST_F(SearchBundles, RequireAndDoFileFindModulesInBundles) {
  // The main script itself requires Logic.Network, so this one call crosses from bundle "lua" into
  // "lua_logic" and leaves the global Network behind for the asserts below.
  lua_->DoFile("Main.lua");
  lua_->DoString("assert(Network.started) assert(Main() == 1)");
  lua_->DoString("assert(require('Logic/Network') == 'net')");
  lua_->DoString("assert(dofile('Logic/Network') == 'net')");
}

TEST_F(SearchBundles, MissingModulesAndBrokenScripts) {
  struct Case {
    const char* code;
    const char* fragment;
  };
  // The first name has a registered bundle without that asset, and the second has no bundle at
  // all. The last script is found but does not compile, so its error carries the script path and
  // line instead of a lookup message.
  for (const Case& c : {Case{"require('Logic.Nothing')", "no script 'Logic.Nothing'"},
                        Case{"require('Other.Module')", "no script 'Other.Module'"},
                        Case{"require('callbacks')", "no script 'callbacks'"},  // loose files are not searched
                        Case{"require('Logic.Broken')", "Logic/Broken.lua:1:"}}) {
    try {
      lua_->DoString(c.code);
      ADD_FAILURE() << c.code;
    } catch (const LuaError& e) {
      EXPECT_NE(e.message().find(c.fragment), std::string::npos) << c.code << " -> " << e.message();
    }
  }
}

TEST_F(SearchBundles, ProcessWideSourceIsUsedWhenTheStateHasNone) {
  // With no source on the state itself, the lookup falls back to the process-wide one.
  lua_->SetFileSource(nullptr);
  LuaFileSource::SetCurrent(&source_);
  lua_->DoFile("Logic/Network");
  // Cleared before the test ends, because source_ dies with this fixture while the process-wide
  // setting would carry over into later tests.
  LuaFileSource::SetCurrent(nullptr);
  lua_->DoString("assert(Network.started)");
}

TEST(LuaFileSourceLoose, SearchPathsInOrder) {
  LuaFileSource source;
  source.AddSearchPath(ScriptDir());
  // The same directory with a trailing slash counts as a duplicate, so the list keeps one entry.
  source.AddSearchPath(ScriptDir() + "/");
  EXPECT_EQ(source.search_paths().size(), 1u);
  EXPECT_TRUE(source.ReadFile("callbacks").has_value());
  EXPECT_TRUE(source.ReadFile("callbacks.lua").has_value());
  EXPECT_FALSE(source.ReadFile("nothing").has_value());
  EXPECT_FALSE(source.ReadFile("").has_value());
}

}  // namespace
}  // namespace engine::luatest
