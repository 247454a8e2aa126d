/*
 * Boots a whole client through ClientFixture and checks what start-up leaves behind. The first
 * tests look at the managers, their order and what a repeated start-up does. The later ones follow
 * the boot further, through package extraction and the version check to the start of the Lua
 * scripts, or straight to the scripts when updating is off. Scripts have to be added before Boot,
 * and results are read only after frames have run, since the boot advances frame by frame.
 * Script-side results come back through a Lua table named Probe, called with Util::CallMethod.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/util.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "services/qv_timer_manager.h"
#include "services/sound_manager.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/main_entry.h"
#include "shell/scene_manager.h"
#include "shell/script/lua_manager.h"
#include "shell/update/app_view.h"
#include "shell/update/game_manager.h"
#include "shell/update/ui_loading.h"
#include "tests/support/client_fixture.h"
#include "tests/support/http_test_server.h"
#include "ui/qv_input_mgr.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that comparisons are byte for byte, with no newline translation. A file
// that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compared as a whole vector, so a manager that is missing, added or moved fails the test. A
// change to the start-up sequence has to be made here too.
const std::vector<std::string> kStartUpOrder = {
    "LuaScriptMgr",  "SoundManager",      "NetworkManager",    "SDKManager", "ResourceManager",
    "ThreadManager", "ObjectPoolManager", "QvAssetbundleLoad", "UIManager",  "GameManager"};

// A booted client after its first frame: Main has sent "StartUp" and the managers exist.
class StartUp : public ::testing::Test {
 protected:
  // The fatal assertion at the end keeps a test body from running without a host, which is why the
  // tests use the pointer unchecked.
  void SetUp() override {
    client.lua().AddScript("Main", "function Main() end");
    client.Boot();
    client.RunFrames(1);
    host = AppFacade::Instance().AppGameManager();
    ASSERT_NE(host, nullptr);
  }
  ClientFixture client;
  engine::GameObject* host = nullptr;
};

TEST_F(StartUp, RegistersTheManagersInOrderAndNoOthers) {
  EXPECT_EQ(client.managers(), kStartUpOrder);
  EXPECT_EQ(AppFacade::Instance().ManagerNames(), kStartUpOrder);
  // Asking for the base component type keeps this a question about the name alone, not about one
  // concrete manager class.
  for (std::string_view never : {ManagerName::Timer, ManagerName::Panel, ManagerName::Player}) {
    EXPECT_EQ(AppFacade::Instance().GetManager<engine::Component>(never), nullptr) << never;
  }
  // Attached but not registered.
  EXPECT_EQ(host->GetComponents<AppView>().size(), 1u);
  EXPECT_NE(host->GetComponent<QvInputMgr>(), nullptr);
  EXPECT_NE(host->GetComponent<QvTimerManager>(), nullptr);
  EXPECT_NE(host->GetComponent<SceneManager>(), nullptr);
  EXPECT_EQ(QvInputMgr::Instance(), host->GetComponent<QvInputMgr>());

  EXPECT_TRUE(AppFacade::Instance().HasCommand(NotiConst::DISPATCH_MESSAGE));
  // The start-up command is gone once it has run, while the dispatch command stays. That fits the
  // later test in which a repeated StartUp message changes nothing.
  EXPECT_FALSE(AppFacade::Instance().HasCommand(NotiConst::START_UP));
}

TEST_F(StartUp, GameManagerIsAttachedAfterEverythingItReliesOn) {
  // The game manager's creation step found the download worker and the script host already there.
  const auto& comps = host->components();
  // Gives a component's index in the host's list, which stands for its attachment order. One that
  // is not in the list gets the list's size, so it can never pass as attached earlier.
  auto at = [&](auto* c) {
    return std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == c; }) - comps.begin();
  };
  auto* gm = AppFacade::Instance().GetManager<GameManager>(ManagerName::Game);
  ASSERT_NE(gm, nullptr);
  // The casts give the list a single element type, as the components come from different classes.
  for (engine::Component* before : {static_cast<engine::Component*>(host->GetComponent<SceneManager>()),
                                    static_cast<engine::Component*>(host->GetComponent<QvTimerManager>()),
                                    AppFacade::Instance().GetManager<engine::Component>(ManagerName::Lua)}) {
    EXPECT_LT(at(before), at(gm));
  }
}

TEST_F(StartUp, AddingAManagerTwiceKeepsTheFirst) {
  AppFacade& app = AppFacade::Instance();
  auto* lua = app.GetManager<LuaManager>(ManagerName::Lua);
  // Taken before the second add, because a repeated creation step could replace the state while
  // the manager pointer stays the same.
  engine::LuaState* state = lua->LUASTATTE();
  EXPECT_EQ(app.AddManager<LuaManager>(ManagerName::Lua), lua);
  EXPECT_EQ(lua->LUASTATTE(), state);  // no second creation step
  // Another type under a taken name: nothing attached, nothing returned.
  EXPECT_EQ(app.AddManager<SoundManager>(ManagerName::Lua), nullptr);
  EXPECT_EQ(host->GetComponents<LuaManager>().size(), 1u);
  // Still the single one that start-up attached, so the refused call above left no stray component
  // on the host.
  EXPECT_EQ(host->GetComponents<SoundManager>().size(), 1u);
  EXPECT_EQ(app.ManagerNames(), kStartUpOrder);
}

TEST_F(StartUp, ASecondStartUpDoesNothing) {
  const size_t components = host->components().size();
  // Both ways in: another entry component, and the notification sent directly.
  engine::GameObject::Create("SecondMain")->AddComponent<Main>();
  // The second entry component needs a frame to send its StartUp.
  client.RunFrames(1);
  AppFacade::Instance().SendMessageCommand(NotiConst::START_UP);

  EXPECT_EQ(host->components().size(), components);
  EXPECT_EQ(client.managers(), kStartUpOrder);
  std::vector<std::string> names = client.messageNames();
  // One from the boot, one from the second Main and one sent directly: the messages are still
  // routed and recorded, but only the first has an effect.
  EXPECT_EQ(std::count(names.begin(), names.end(), "StartUp"), 3);
}

TEST_F(StartUp, UtilCallMethodReachesTheScriptHost) {
  auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
  lua->LUASTATTE()->DoString("Probe = {} function Probe.Twice(n) return n * 2 end");
  // The result is an optional list of return values. Calling a function that does not exist gives
  // an empty optional rather than an exception, as the last check shows.
  Util::ScriptResults r = Util::CallMethod("Probe", "Twice", {engine::LuaValue(21)});
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_DOUBLE_EQ((*r)[0].AsNumber(), 42);
  EXPECT_FALSE(Util::CallMethod("Probe", "Missing").has_value());
}

TEST(ClientBoot, AGlobalGeneratorGetsItsOwnMessageView) {
  ClientFixture client;
  client.Boot();
  // Created between Boot and the first frame, so the object already exists when StartUp is
  // handled.
  engine::GameObject* generator = engine::GameObject::Create("GlobalGenerator");
  client.RunFrames(1);
  EXPECT_EQ(generator->GetComponents<AppView>().size(), 1u);
  EXPECT_EQ(AppFacade::Instance().AppGameManager()->GetComponents<AppView>().size(), 1u);
}

// Scripts that count their own starts and the exit calls they receive.
void AddCountingScripts(ClientFixture& client) {
  client.lua().AddScript("Main", "function Main() end");
  client.lua().AddScript("Logic/Network", "Network = {} function Network.Start() end");
  client.lua().AddScript("Logic/Account", "");
  // Starts keeps its value if this chunk is loaded again, so a second start would show as 2, while
  // Exits begins at 0 on each load. UIManager is not created here and must exist by the time the
  // chunk runs.
  client.lua().AddScript("Logic/Game", R"(
    Starts = Starts or 0
    Exits = 0
    Game = {}
    function Game.OnInitOK() Starts = Starts + 1 end
    UIManager.OnExit = function() Exits = Exits + 1 end
    Probe = {}
    function Probe.Count(name) return _G[name] end)");
}

// Returns -1 when the call fails or gives nothing, so a broken probe cannot be taken for a true
// count of 0.
double ScriptCount(const char* name) {
  Util::ScriptResults r = Util::CallMethod("Probe", "Count", {engine::LuaValue(name)});
  return r && !r->empty() ? (*r)[0].AsNumber() : -1;
}

// Each view carries the whole interest list on its own (the second view's registration must not take
// the first one's away), and the loading screen reached twice still starts the scripts once.
TEST(ClientBoot, WithAGlobalGeneratorTwoViewsCarryEveryUpdateNotification) {
  enum class Drop { None, GeneratorView, HostView };
  for (Drop drop : {Drop::None, Drop::GeneratorView, Drop::HostView}) {
    SCOPED_TRACE(static_cast<int>(drop));
    qvtest::HttpTestServer server;
    server.SetFile("/version.txt", "1|1000");  // the packaged version: nothing to fetch
    ClientOptions options;
    options.updateUrl = server.base();
    ClientFixture client(options);
    AddCountingScripts(client);
    client.Boot();
    engine::GameObject* generator = engine::GameObject::Create("GlobalGenerator");
    client.RunFrames(1);
    std::vector<AppView*> views = {generator->GetComponent<AppView>(),
                                   AppFacade::Instance().AppGameManager()->GetComponent<AppView>()};
    ASSERT_NE(views[0], nullptr);
    ASSERT_NE(views[1], nullptr);
    // Removed before the update goes on, so the one view left has to carry the remaining
    // notifications alone.
    if (drop == Drop::GeneratorView) engine::DestroyImmediate(views[0]);
    if (drop == Drop::HostView) engine::DestroyImmediate(views[1]);

    ASSERT_TRUE(client.RunUntil([] { return GameManager::initialize; }, 3000));
    client.RunFrames(60);  // room for a second asset initialisation to finish, were one started
    ASSERT_NE(UILoading::Instance(), nullptr);
    EXPECT_EQ(UILoading::Instance()->tips()->text(), "检查更新完毕，准备进入游戏。");
    // With both views alive the finish reaches the screen twice, and a repeated start would give
    // 2. With one dropped, a lost notification would keep the scripts from starting.
    EXPECT_EQ(ScriptCount("Starts"), 1);
  }
}

// Through the real input path of a booted client: no test hook feeds the frame's input.
TEST(ClientBoot, EscapeHeldDownCallsTheScriptsExitOnceOnRelease) {
  ClientOptions options;
  options.isUpdate = false;
  ClientFixture client(options);
  AddCountingScripts(client);
  client.Boot();
  ASSERT_TRUE(client.RunUntil([] { return GameManager::initialize; }));
  engine::Input::SetKey("escape", true);
  // Five frames with the key down: an exit call on the press, or on each held frame, would already
  // show in the count below.
  client.RunFrames(5);
  EXPECT_EQ(ScriptCount("Exits"), 0);
  engine::Input::SetKey("escape", false);
  client.RunFrames(5);
  EXPECT_EQ(ScriptCount("Exits"), 1);
  // Key state is static and would otherwise carry over into later tests.
  engine::Input::Reset();
}

TEST(ClientBoot, ExtractsThePackageThenChecksTheServer) {
  ClientFixture client;
  client.lua().AddScript("Main", "function Main() end");
  client.lua().AddScript("Logic/Network", "Network = {}");
  client.AddPackageFile("net/proto.bin", "proto");
  client.AddPackageFile("ui/panel.assetbundle", "not extracted: no lua/ or net/ in its line");
  client.Boot();
  ASSERT_TRUE(client.RunUntilNotified("ExtractFinish"));

  std::vector<std::string> names = client.messageNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "StartUp");
  EXPECT_EQ(names[1], "ExtractStart");
  EXPECT_EQ(names.back(), "ExtractFinish");
  std::vector<RoutedMessage> all = client.messages();
  std::vector<std::string> progress;
  // A body without text becomes "?", which shows up as a mismatch below instead of being skipped.
  for (const auto& m : all)
    if (m.name == "ExtractProgress") progress.push_back(m.text.value_or("?"));
  const size_t n = client.lua().BundleNames().size() + 1;  // and net/proto.bin
  ASSERT_EQ(progress.size(), n);
  // The count runs from 1 to n, not from 0: with four bundles n is 5 and the bodies run from "1,5"
  // to "5,5".
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(progress[i], std::to_string(i + 1) + "," + std::to_string(n));
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const RoutedMessage& m) { return m.mainThread; }));

  const fs::path root = client.dataRoot();
  for (const char* rel : {"files.txt", "version.txt", "buildversion.txt", "net/proto.bin"}) {
    EXPECT_EQ(ReadText(root / rel), ReadText(client.packageRoot() / rel)) << rel;
  }
  for (const std::string& bundle : client.lua().BundleNames()) {
    EXPECT_TRUE(fs::exists(root / bundle)) << bundle;
  }
  EXPECT_FALSE(fs::exists(root / "ui/panel.assetbundle"));

  // The fixture's server folder offers no version file: the update gives up without a body.
  ASSERT_TRUE(client.RunUntilNotified("UpdateFailure"));
  EXPECT_FALSE(GameManager::initialize);
}

TEST(ClientBoot, WithoutUpdateRunsTheScriptStartInOrder) {
  ClientOptions options;
  options.isUpdate = false;
  ClientFixture client(options);
  // Main has to create Trace, because the other chunks insert into it as they load. Lines at the
  // top level of a chunk record its loading, and lines inside functions record the call.
  client.lua().AddScript("Main", R"(
    Trace = {}
    Probe = {}
    function Probe.Trace() return table.concat(Trace, ",") end
    function Main() table.insert(Trace, "Main") end)");
  client.lua().AddScript("Logic/Network", R"(
    table.insert(Trace, "Logic/Network")
    Network = {}
    function Network.Start() table.insert(Trace, "Network.Start") end)");
  client.lua().AddScript("Logic/Game", R"(
    table.insert(Trace, "Logic/Game")
    Game = {}
    function Game.OnInitOK() table.insert(Trace, "Game.OnInitOK") end)");
  client.lua().AddScript("Logic/Account", R"(table.insert(Trace, "Logic/Account"))");
  client.Boot();

  ASSERT_TRUE(client.RunUntil([] { return GameManager::initialize; }));
  Util::ScriptResults trace = Util::CallMethod("Probe", "Trace");
  ASSERT_TRUE(trace.has_value());
  ASSERT_FALSE(trace->empty());
  // All three Logic modules are loaded before Network.Start is called, and Game.OnInitOK comes
  // last, so it can rely on each of them.
  EXPECT_EQ((*trace)[0].AsString(), "Main,Logic/Network,Logic/Game,Logic/Account,Network.Start,Game.OnInitOK");
  EXPECT_FALSE(client.Notified("UpdateCheck"));
}

}  // namespace
