/*
 * Runs the script host from Lua bundles on disk to results in C++. The fixture writes scrambled
 * bundles below a scratch data root, LuaManager::InitStart unscrambles them into .bytes copies,
 * registers them for searching and runs Main, and later calls reach Lua through the manager, the
 * registry or the network front. Bundles must be written and the manager added before InitStart.
 * Order is checked through captured log lines and a call observer. The last tests cover plain
 * helpers for text length and bundle names, which need no player.
 */
#include "shell/script/lua_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/encrypt_util.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/io/file_util.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/framework.h"
#include "shell/scene_manager.h"
#include "shell/script/lua_bundles.h"
#include "shell/script/lua_helper.h"
#include "shell/script/network_manager.h"
#include "shell/update/game_manager.h"
#include "tests/support/lua_bundle_fixture.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

// A file that cannot be read gives an empty vector, so a missing copy shows up as a mismatch
// against its bundle's bytes instead of ending the test.
std::vector<uint8_t> FileBytes(const fs::path& p) {
  auto r = engine::ReadAllBytes(p);
  return r.ok() ? r.value() : std::vector<uint8_t>{};
}

// A data root with scrambled Lua bundles, the manager host object and a registry to put managers in.
class ScriptHost : public ::testing::Test {
 protected:
  // The player comes first because game objects need one to live in. The data root must be set
  // before a test calls InitStart, which looks for the bundles there.
  void SetUp() override {
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(0.02));
    AppConst::ResetSettings();
    InstallShell();
    LuaLoader::SetDataRoot(dir.path().string());
    host = engine::GameObject::Create("GameManager");
    lua.AddEngineLibrary(QV_LUA_LIB_DIR);
  }
  void TearDown() override {
    // The registry, observer, hooks and data root outlive a test. Managers are removed while the
    // player that owns their components still exists; the player goes last.
    for (std::string_view name : {ManagerName::Lua, ManagerName::Network}) AppFacade::Instance().RemoveManager(name);
    SetScriptCallObserver({});
    GameManager::ResetHooks();
    SceneManager::initPlayers = {};
    LuaLoader::SetDataRoot("");
    player.reset();
  }

  // Needs the object named GameManager from SetUp: without it AddManager attaches nothing and
  // returns null.
  LuaManager* AddHost() { return AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua); }
  // Lines that scripts and the host logged, in order, at every level.
  static std::vector<std::string> Lines(const engine::ScopedLogCapture& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries()) out.push_back(e.text);
    return out;
  }

  qv_test::ScratchDir dir{"qv_lua_host"};
  LuaBundleFixture lua{dir.path()};
  std::unique_ptr<engine::Player> player;
  engine::GameObject* host = nullptr;
};

// Covers the whole start, with each stage leaving a log line, so one comparison of the lines
// proves both that a stage ran and where it came in the order.
TEST_F(ScriptHost, ScriptStartRunsHostLogicFilesNetworkAndGameInOrder) {
  lua.AddScript("Main", R"(
    Debug.Log("run Main.lua")
    ticks = 0
    function Main()
      Debug.Log("Main")
      UpdateEvent:Add(function() ticks = ticks + 1 end)
    end)");
  lua.AddScript("Logic/Network", R"(
    Debug.Log("run Logic/Network")
    Network = {}
    function Network.Start() Debug.Log("Network.Start tdr=" .. type(tdr)) end)");
  lua.AddScript("Logic/Game", R"(
    Debug.Log("run Logic/Game")
    Game = {}
    function Game.OnInitOK() Debug.Log("Game.OnInitOK") end)");
  lua.AddScript("Logic/Account", R"(Debug.Log("run Logic/Account"))");
  lua.Write();

  engine::ScopedLogCapture log;
  LuaManager* mgr = AddHost();
  ASSERT_NE(mgr, nullptr);
  ASSERT_NE(AppFacade::Instance().AddManager<NetworkManager>(ManagerName::Network), nullptr);
  std::vector<std::string> calls;
  // The observer gets the function name and whether it was found; a missing function is marked in
  // the text, so one list checks both.
  SetScriptCallObserver([&](const std::string& f, bool found) { calls.push_back(f + (found ? "" : " (missing)")); });
  // The script host has to be connected before OnResourceInited below, the call that sets off the
  // script start.
  ConnectScriptHost();

  // On an inactive object the game manager's own creation step waits; only the script start runs.
  auto* idle = engine::GameObject::Create("idle");
  idle->SetActive(false);
  // Cleared first, so that the check for true further down proves this start set it.
  GameManager::initialize = false;
  idle->AddComponent<GameManager>()->OnResourceInited();

  // Main.lua's body runs before its Main function, and the three logic files are loaded before
  // Network.Start is called. By then tdr is a table, so the library was opened before the network
  // module started.
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"tdr=========================", "run Main.lua", "Main",
                                                  "run Logic/Network", "run Logic/Game", "run Logic/Account",
                                                  "Network.Start tdr=table", "Game.OnInitOK"}));
  // Main is absent although its log line appeared: the start does not report it to the observer,
  // unlike the two module calls.
  EXPECT_EQ(calls, (std::vector<std::string>{"Network.Start", "Game.OnInitOK"}));
  EXPECT_TRUE(GameManager::initialize);

  // The looper forwards frames to the scripts from now on.
  player->RunFrames(3);
  // Main added one handler that counts, so three frames make ticks 3. A second looper would count
  // twice per frame and a missing one would leave 0.
  mgr->LUASTATTE()->DoString("assert(ticks == 3, 'ticks ' .. ticks)");
  // The flag is static and would otherwise stay true for later tests in this process.
  GameManager::initialize = false;
}

TEST_F(ScriptHost, BundlesLeaveUnscrambledCopiesAndKeysAcrossTwoStarts) {
  lua.AddScript("Main", "version = 1");
  lua.AddScript("UI/Bag/BagPanel", "BagPanel = {}");
  lua.Write();
  LuaManager* mgr = AddHost();
  mgr->InitStart();

  const std::vector<std::string> names = lua.BundleNames();
  ASSERT_EQ(names, (std::vector<std::string>{"lua/lua.assetbundle", "lua/lua_engine.assetbundle",
                                             "lua/lua_ui_bag.assetbundle"}));
  // The expected bytes are read from the bundle at the time of the check and unscrambled in
  // memory, so after a rewrite the copy is held against the new bundle and not the one of the
  // first start.
  auto check = [&](const char* when) {
    for (const std::string& name : names) {
      std::vector<uint8_t> expected = FileBytes(lua.BundlePath(name));
      EncryptUtil::packXor(expected);
      fs::path copy = lua.BundlePath(name).replace_extension(".bytes");
      EXPECT_EQ(FileBytes(copy), expected) << when << ": " << copy;
      EXPECT_TRUE(mgr->loader()->HasSearchBundle(LuaLoader::SearchKey(name))) << when << ": " << name;
    }
  };
  check("first start");
  // Loading a script from the second bundle shows that the registered copy can be read as a
  // bundle, beyond having the right bytes.
  mgr->DoFile("UI/Bag/BagPanel");

  // The second start rewrites the copies from the (changed) bundles and serves the new scripts.
  lua.AddScript("Main", "version = 2");
  lua.Write();
  // Overwrites one copy with five bytes, so the second start meets a copy of the wrong size beside
  // one whose bundle has changed.
  std::ofstream(lua.BundlePath("lua/lua_ui_bag.bytes"), std::ios::trunc) << "stale";
  mgr->InitStart();
  check("second start");
  mgr->LUASTATTE()->DoString("assert(version == 2)");
  // The second start must replace the looper or keep it; two on the host would run the update
  // handlers twice per frame.
  EXPECT_EQ(host->GetComponents<engine::LuaLooper>().size(), 1u);

  // A copy that already holds its bundle's bytes is left alone (a rewrite would swap in a new file);
  // one damaged without changing its size is still caught and rebuilt.
  auto inode = [&](const std::string& name) {
    // The inode number tells a file left in place from one replaced under the same name, which
    // comparing contents cannot do.
    struct stat st {};
    EXPECT_EQ(::stat(lua.BundlePath(name).replace_extension(".bytes").c_str(), &st), 0) << name;
    return st.st_ino;
  };
  const fs::path damaged = lua.BundlePath("lua/lua_engine.assetbundle").replace_extension(".bytes");
  std::vector<uint8_t> bytes = FileBytes(damaged);
  ASSERT_FALSE(bytes.empty());
  // XOR with a nonzero value always changes the byte, so the damage is certain while the size
  // stays equal. The assertion above keeps the index valid, as an empty vector has no middle byte.
  bytes[bytes.size() / 2] ^= 0x5a;
  std::ofstream(damaged, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Taken before the third start for the two undamaged copies. The engine bundle is left out
  // because its copy has to be rebuilt.
  const auto keptMain = inode("lua/lua.assetbundle"), keptBag = inode("lua/lua_ui_bag.assetbundle");
  mgr->InitStart();
  check("third start");
  EXPECT_EQ(inode("lua/lua.assetbundle"), keptMain);
  EXPECT_EQ(inode("lua/lua_ui_bag.assetbundle"), keptBag);
}

TEST_F(ScriptHost, MissingBundlesAreSkippedSilentlyAndAWrongKeyIsReported) {
  lua.AddScript("Main", "function Main() end");
  lua.Write();
  // Writes into the same directory under another key, so the lua_logic bundle exists but does not
  // unscramble to a usable one, while the Main bundle stays readable.
  LuaBundleFixture foreign(dir.path(), "otherkey");
  foreign.AddScript("Logic/Network", "Network = {}");
  foreign.Write();

  engine::ScopedLogCapture log;
  LuaManager* mgr = AddHost();
  mgr->InitStart();
  // Bundles such as lua_ui_bag were never written and must cause no message. The one error
  // expected below belongs to the bundle with the other key and names its .bytes copy.
  EXPECT_TRUE(log.texts(LogLevel::Warning).empty());
  std::vector<std::string> errors = log.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("lua_logic.bytes"), std::string::npos) << errors[0];
  EXPECT_FALSE(mgr->loader()->HasSearchBundle("lua_logic"));
  EXPECT_FALSE(mgr->loader()->HasSearchBundle("lua_ui_bag"));
  // A missing bundle leaves no copy behind, not even an empty file.
  EXPECT_FALSE(fs::exists(dir.path() / "lua" / "lua_ui_bag.bytes"));
  // The script did get written, but its bundle was not registered, so the search fails and DoFile
  // throws.
  EXPECT_THROW(mgr->DoFile("Logic/Network"), engine::LuaError);
}

// A Main.lua that defines no Main function is valid: its body runs and the start adds no line
// about the absent function.
TEST_F(ScriptHost, MainLuaWithoutMainRunsTheFileOnly) {
  lua.AddScript("Main", R"(Debug.Log("file ran"))");
  lua.Write();
  engine::ScopedLogCapture log;
  LuaManager* mgr = AddHost();
  mgr->InitStart();
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"tdr=========================", "file ran"}));
}

TEST_F(ScriptHost, CallsThroughTheRegistry) {
  std::vector<std::string> calls;
  SetScriptCallObserver([&](const std::string& f, bool found) { calls.push_back(f + (found ? "+" : "-")); });

  engine::ScopedLogCapture log;
  // Without a manager the call gives no value instead of failing, yet the observer still hears of
  // it. That is the first of the two kickout entries in the final list.
  EXPECT_FALSE(CallScriptMethod("Network", "kickout").has_value());  // no script host at all

  lua.AddScript("Main", "Network = {} function Network.Echo(a, b) return b, a end");
  lua.Write();
  LuaManager* mgr = AddHost();
  mgr->InitStart();
  // Now a host exists but the function does not: again no value, this time with a warning that
  // names module and method.
  EXPECT_FALSE(CallScriptMethod("Network", "kickout").has_value());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Lua function not found: Network.kickout"));
  // Echo returns its arguments swapped, so (1, "two") comes back as "two", 1. This checks the
  // order of arguments and results and that both keep their types.
  ScriptResults r = CallScriptMethod("Network", "Echo", {engine::LuaValue(1), engine::LuaValue("two")});
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].AsString(), "two");
  EXPECT_EQ((*r)[1].AsNumber(), 1);
  // An error raised inside a function that was found is thrown to the caller, not turned into an
  // empty result. The observer lists it as found.
  EXPECT_THROW(mgr->CallFunction("error", {engine::LuaValue("boom")}), engine::LuaError);

  EXPECT_EQ(calls, (std::vector<std::string>{"Network.kickout-", "Network.kickout-", "Network.Echo+", "error+"}));
}

TEST_F(ScriptHost, CloseDisposesTheStateAndTheLooper) {
  lua.AddScript("Main", "function Main() end");
  lua.Write();
  LuaManager* mgr = AddHost();
  mgr->InitStart();
  ASSERT_NE(mgr->looper(), nullptr);
  mgr->Close();
  // The looper component is removed at the end of a frame, so one frame has to pass before the
  // host is checked.
  player->RunFrame();
  EXPECT_TRUE(host->GetComponents<engine::LuaLooper>().empty());
  EXPECT_EQ(mgr->LUASTATTE(), nullptr);

  engine::ScopedLogCapture log;
  // After Close the manager object remains but its state is null. The four calls below must all
  // return without a crash, and together they log exactly one error.
  EXPECT_FALSE(mgr->CallFunction("Main").has_value());
  mgr->DoFile("Main");
  mgr->LuaGC();
  mgr->InitStart();
  EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"lua is null==================="}));
}

TEST_F(ScriptHost, NetworkFrontCallsTheNetworkModule) {
  lua.AddScript("Main", R"(
    Network = {}
    function Network.Start() Debug.Log("start") end
    function Network.Unload() Debug.Log("unload") end
    function Network.Add(a, b) return a + b end)");
  lua.Write();
  AddHost()->InitStart();
  auto* net = AppFacade::Instance().AddManager<NetworkManager>(ManagerName::Network);

  engine::ScopedLogCapture log;
  // OnInit leads to Network.Start and Unload to Network.Unload; the log lines at the end prove
  // both.
  net->OnInit();
  net->Unload();
  ScriptResults sum = net->CallMethod("Add", {engine::LuaValue(2), engine::LuaValue(3)});
  ASSERT_TRUE(sum && sum->size() == 1);
  EXPECT_EQ((*sum)[0].AsNumber(), 5);
  AppFacade::Instance().RemoveManager(ManagerName::Network);
  // Removal destroys the component at the end of the frame, and the destruction line is logged
  // then. Without this frame the last expected line would be missing.
  player->RunFrame();
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"start", "unload", "~NetworkManager was destroy"}));
}

TEST_F(ScriptHost, LuaHelperRelaysCallbacksWithTheirWarnings) {
  lua.AddScript("Main", R"(
    got = {}
    function Record(v) got[#got + 1] = v end)");
  lua.Write();
  LuaManager* mgr = AddHost();
  mgr->InitStart();
  engine::LuaFunction record = mgr->LUASTATTE()->GetFunction("Record");

  engine::ScopedLogCapture log;
  // The zero byte in the middle must survive the way into Lua: the script has to receive three
  // bytes, not a string that ends after the first.
  LuaHelper::OnCallLuaFunc({'a', 0, 'b'}, record);
  // The length in the warning counts UTF-16 units: this text has 7 of them but takes 9 bytes in
  // UTF-8.
  LuaHelper::OnJsonCallFunc("{\"名\":1}", record);
  // An empty function handle still produces the warning but calls nothing.
  LuaHelper::OnCallLuaFunc({1, 2}, engine::LuaFunction());
  record.Release();
  LuaHelper::OnJsonCallFunc("x", record);  // a released handle is not called
  EXPECT_EQ(log.texts(LogLevel::Warning),
            (std::vector<std::string>{"OnCallLuaFunc length:>>3", "OnJsonCallback data:>>{\"名\":1} lenght:>>7",
                                      "OnCallLuaFunc length:>>2", "OnJsonCallback data:>>x lenght:>>1"}));
  // Two entries for four relays: the empty and the released handle added nothing. The comparison
  // also checks the zero byte and the multibyte character.
  mgr->LUASTATTE()->DoString(R"(assert(#got == 2 and got[1] == "a\0b" and got[2] == '{"名":1}'))");
}

// The Lua test scripts beside this file, run by a started host with the network front registered.
TEST_F(ScriptHost, LuaScripts) {
  lua.AddScript("Main", "function Main() end");
  lua.Write();
  AddHost()->InitStart();
  AppFacade::Instance().AddManager<NetworkManager>(ManagerName::Network)->OnInit();  // opens "tdr"
  engine::LuaState& state = *AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua)->LUASTATTE();
  const fs::path folder = fs::path(QV_SOURCE_DIR) / "tests/shell/lua";
  bool found = false;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Other files in the folder are passed over without counting, so found stays false unless a
    // Lua script was met.
    if (entry.path().extension() != ".lua") continue;
    found = true;
    auto text = engine::ReadAllText(entry.path());
    ASSERT_TRUE(text.ok()) << entry.path();
    // A failing script is recorded as a test failure and the loop goes on, so one run reports each
    // broken script. They share one state, and globals set by one are visible to those after it.
    try {
      // The leading @ tells Lua that the chunk name is a file name, so error messages start with
      // the script's name and line.
      state.DoString(text.value(), "@" + entry.path().filename().string());
    } catch (const engine::LuaError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Without this check an empty folder would pass with no script run.
  EXPECT_TRUE(found) << "no Lua test scripts in " << folder;
}

// Characters beyond U+FFFF take two units, so a😀b is 1 + 2 + 1 = 4. The truncated case is one
// whole character plus two stray bytes, 3. The bytes F7 BF BF BF lie above the Unicode range and
// count as four bad bytes.
TEST(LuaHelperText, Utf16Length) {
  struct Case {
    const char* text;
    size_t units;
  };
  // Counted as the text widgets count: each bad byte is a character of its own.
  for (const Case& c : {Case{"", 0}, Case{"名字", 2}, Case{"a😀b", 4}, Case{"\xE5\x90\x8D\xE5\xAD", 3},
                        Case{"\x80\x80", 2}, Case{"\xF7\xBF\xBF\xBF", 4}})
    EXPECT_EQ(LuaHelper::Utf16Length(c.text), c.units) << c.text;
}

TEST(LuaLoaderNames, PathsAndKeys) {
  struct Case {
    const char* name;
    const char* path;
    const char* key;
  };
  for (const Case& c : {Case{"lua/lua_ui_bag.assetbundle", "/d/lua/lua_ui_bag.assetbundle", "lua_ui_bag"},
                        Case{"Lua/Lua_UI_Bag.AssetBundle", "/d/lua/lua_ui_bag.assetbundle", "lua_ui_bag"},
                        Case{"lua/lua.assetbundle", "/d/lua/lua.assetbundle", "lua"}}) {
    // The path is lower-cased as a whole, and the key is the file name without folder and
    // extension, so differently cased spellings of a name meet in one key.
    EXPECT_EQ(LuaLoader::BundlePath(c.name, "/d/"), c.path) << c.name;
    EXPECT_EQ(LuaLoader::SearchKey(c.name), c.key) << c.name;
  }
  // A name needs both its folder and its extension: the first name here lacks the folder, the
  // second the extension, and either is rejected by an exception.
  EXPECT_THROW(LuaLoader::BundlePath("lua_ui_bag.assetbundle", "/d/"), std::invalid_argument);
  EXPECT_THROW(LuaLoader::BundlePath("lua/lua_ui_bag", "/d/"), std::invalid_argument);
}

// Every name must make a path, and no two may share a search key (the later would hide the earlier).
TEST(LuaBundleList, NamesMakePathsAndDistinctKeys) {
  std::set<std::string> keys;
  for (std::string_view name : kLuaBundles) {
    EXPECT_NO_THROW(LuaLoader::BundlePath(name, "/")) << name;
    // The set's insert reports false in second when the key is already there, which is how a
    // duplicate is caught at the name that repeats it.
    EXPECT_TRUE(keys.insert(LuaLoader::SearchKey(name)).second) << name;
  }
  EXPECT_TRUE(keys.count("lua_engine"));
}

}  // namespace
