/*
 * Boots a GameManager whose hooks are replaced by recorders and checks what it calls at creation,
 * at script start, on the escape key and on destruction. The hooks append to one list, calls, so
 * the order across different subsystems can be compared. The asset hook only stores its completion
 * in pendingInit, and the scripts start when a test calls it. Later cases drive the entry
 * component through player events and the match scene holder through its static hooks. Much of
 * this state is static, so SetUp and TearDown reset it around each test.
 */
#include "shell/update/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/qv_util.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/extras/crash_reporter.h"
#include "engine/input/input.h"
#include "engine/platform/host_settings.h"
#include "engine/render/camera.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/framework.h"
#include "shell/main_entry.h"
#include "shell/scene_manager.h"
#include "shell/start_up_command.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

// A game manager whose neighbours are recorders; updates are off and no server exists, so the update
// only asks the (recorded) asset manager and then starts the scripts.
class GameManagerTest : public ::testing::Test {
 protected:
  // Host settings are in place before the player and the shell are created, so both start with
  // paths inside the scratch folder. The default update URL is saved before it is overwritten,
  // because TearDown has to put it back.
  void SetUp() override {
    engine::HostSettings hs = engine::HostSettings::FromMachine();
    hs.persistentDataPath = (tmp / "persist").string();
    hs.dataPath = (tmp / "app").string();
    host = std::make_unique<engine::ScopedHostSettings>(hs);
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(1.0 / 60));
    engine::Input::Reset();
    AppConst::ResetSettings();
    InstallShell();
    QvUtil::ResetState();
    savedUrl = QvUtil::DefaultUpdateUrl();
    // A file URL below a folder that does not exist, so the version check fails without using a
    // network.
    QvUtil::SetDefaultUpdateUrl("file://" + (tmp / "no-server").string() + "/");
    GameManager::ResetHooks();
    GameManager::initialize = false;
    // This refers to the shared hooks, and the recorders set on it capture the fixture, so
    // ResetHooks has to run before the fixture is gone.
    auto& h = GameManager::Hooks();
    h.initSdk = [this] { calls.push_back("sdk.Init"); };
    h.analyze = [this](const std::string& a, const std::string& p) { calls.push_back(a + ":" + p); };
    // Returns an empty template with the requested name, which is why the clones can be found
    // later as UILoading(Clone) and BlackPanel(Clone).
    h.loadTemplate = [this](const std::string& name) -> std::shared_ptr<engine::GameObject> {
      calls.push_back("load " + name);
      return engine::GameObject::CreateTemplate(name);
    };
    // Keeps the completion instead of calling it, so the start halts here. A filled pendingInit
    // tells a test that this stage was reached, and calling it lets the start go on.
    h.assetInitialize = [this](std::function<void()> done) -> engine::Task {
      calls.push_back("assets.Initialize");
      pendingInit = std::move(done);
      co_return;
    };
    h.luaInitStart = [this] { calls.push_back("lua.InitStart"); };
    h.luaDoFile = [this](const std::string& f) { calls.push_back("lua.DoFile " + f); };
    h.networkOnInit = [this] { calls.push_back("net.OnInit"); };
    h.networkUnload = [this] { calls.push_back("net.Unload"); };
    h.luaClose = [this] { calls.push_back("lua.Close"); };
    h.callMethod = [this](const std::string& m, const std::string& f) { calls.push_back("call " + m + "." + f); };
    AppConst::IsUpdate = false;
  }
  // The player goes first, while the recorders are still installed, so hook calls made during its
  // end do not reach the real subsystems. The host settings are restored last, after everything
  // else has been reset.
  void TearDown() override {
    player.reset();
    engine::CrashReporter::SetExceptionHandler(false);
    engine::Input::Reset();
    GameManager::ResetHooks();
    AppConst::ResetSettings();
    SceneManager::takeFromPool = nullptr;
    SceneManager::initPlayers = nullptr;
    SceneManager::set_Instance(nullptr);
    QvUtil::SetDefaultUpdateUrl(savedUrl);
    host.reset();
  }

  // The host object must exist before AddManager puts the manager on it. It is kept so that a test
  // can destroy it or look for it among the surviving objects.
  GameManager* Boot() {
    hostObject = engine::GameObject::Create("GameManager");
    return AppFacade::Instance().AddManager<GameManager>("GameManager");
  }
  // Compares the whole entry, argument included, so "load UILoading" is not counted for "load".
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  qv_test::ScratchDir tmp{"qv_game_manager"};
  std::unique_ptr<engine::ScopedHostSettings> host;
  std::unique_ptr<engine::Player> player;
  engine::GameObject* hostObject = nullptr;
  std::vector<std::string> calls;
  std::function<void()> pendingInit;
  std::string savedUrl;
};

TEST_F(GameManagerTest, CreationStepRunsInOrderAndStartsTheResourceCheck) {
  engine::Time::set_timeScale(0.5f);
  Boot();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{"sdk.Init", "shushu:event_startup", "load UILoading", "load BlackPanel"}));
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_NE(engine::GameObject::Find("UILoading(Clone)"), nullptr);
  EXPECT_NE(engine::GameObject::Find("BlackPanel(Clone)"), nullptr);
  EXPECT_TRUE(engine::CrashReporter::exceptionHandler());
  EXPECT_FALSE(engine::CrashReporter::debugMode());
  // The host object survives scene changes.
  const auto& kept = engine::SceneManager::DontDestroyOnLoadScene().GetRootGameObjects();
  EXPECT_NE(std::find(kept.begin(), kept.end(), hostObject), kept.end());
  // First start: the extraction began.
  EXPECT_EQ(Count("shushu:event_start_unpack"), 1);
}

// The hook is swapped before Boot because the templates are loaded during it. Both losses are
// logged, and the extraction still begins once.
TEST_F(GameManagerTest, MissingTemplateIsNamedAndTheStartGoesOn) {
  engine::ScopedLogCapture log;
  GameManager::Hooks().loadTemplate = [](const std::string&) { return std::shared_ptr<engine::GameObject>(); };
  Boot();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "GameManager: the built-in template \"UILoading\" is missing"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "GameManager: the built-in template \"BlackPanel\" is missing"));
  EXPECT_EQ(Count("shushu:event_start_unpack"), 1);
}

TEST_F(GameManagerTest, ScriptStartRunsAfterTheAssetManagerInAFixedOrder) {
  GameManager* gm = Boot();
  // The version check reads its (missing) URL on a reader thread; frames spin until it reports.
  bool reached = false;
  // The bound turns a reader that never reports into a failed assertion instead of a hang, and the
  // yield gives its thread time to run.
  for (int i = 0; i < 3'000'000 && !reached; ++i) {
    player->RunFrame();
    reached = static_cast<bool>(pendingInit);
    std::this_thread::yield();
  }
  ASSERT_TRUE(reached);
  EXPECT_FALSE(GameManager::initialize);
  // Drops the calls made before this point, so the comparison below covers the script start alone.
  calls.clear();
  // The scripts start within this call, so the list and the initialize flag can be checked without
  // another frame.
  pendingInit();
  EXPECT_EQ(calls, (std::vector<std::string>{"lua.InitStart", "lua.DoFile Logic/Network", "lua.DoFile Logic/Game",
                                             "lua.DoFile Logic/Account", "net.OnInit", "call Game.OnInitOK"}));
  EXPECT_TRUE(GameManager::initialize);
  (void)gm;
}

// Five frames with the key down give no exit, and five frames after the release give exactly one.
// The exit therefore follows the change from down to up, not the state of the key.
TEST_F(GameManagerTest, EscapeHeldDownExitsOnceOnRelease) {
  player->AddHook(engine::FrameStage::Input, [] { engine::Input::BeginFrame(); });  // as the host does
  Boot();
  engine::Input::SetKey("escape", true);
  player->RunFrames(5);
  EXPECT_EQ(Count("call UIManager.OnExit"), 0);
  engine::Input::SetKey("escape", false);
  player->RunFrames(5);
  EXPECT_EQ(Count("call UIManager.OnExit"), 1);
}

// DestroyImmediate does its work within the call, so the order can be read at once. Clearing calls
// first removes the entries made by Boot.
TEST_F(GameManagerTest, DestructionUnloadsTheNetworkThenClosesTheScriptHost) {
  engine::ScopedLogCapture log;
  Boot();
  calls.clear();
  engine::DestroyImmediate(hostObject);
  EXPECT_EQ(calls, (std::vector<std::string>{"net.Unload", "lua.Close"}));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "~GameManager was destroyed"));
}

// Boot adds no ThreadManager, so the reports are handed over directly. Only the body of
// UpdateDownload becomes a finished path: the one sent with UpdateExtract is not reported by
// IsDownOK. The failed flag stays down through the first three reports and rises with
// ThreadFailure.
TEST_F(GameManagerTest, ThreadReportsReachTheInboxEvenWithoutAWorker) {
  GameManager* gm = Boot();
  gm->OnThreadCompleted(NotiData("UpdateExtract", std::string("ignored")));
  gm->OnThreadCompleted(NotiData("UpdateDownload", std::string("/d/lua/a.bytes")));
  gm->OnThreadCompleted(NotiData("UpdateProcess", std::string("1|/d/x|0.0 Mb/s")));
  EXPECT_TRUE(gm->IsDownOK("/d/lua/a.bytes"));
  EXPECT_FALSE(gm->IsDownOK("ignored"));
  EXPECT_FALSE(gm->update()->inbox()->failed.load());
  gm->OnThreadCompleted(NotiData("ThreadFailure", std::string("Error")));
  EXPECT_TRUE(gm->update()->inbox()->failed.load());
}

// ---- the entry component ----

class MainEntryTest : public GameManagerTest {
 protected:
  // An override replaces the base version, so that one is called explicitly; without it the hooks
  // would keep pointing at a destroyed fixture.
  void TearDown() override {
    // Other tests of this process may start up again.
    AppFacade::Instance().RegisterCommand<StartUpCommand>(NotiConst::START_UP);
    GameManagerTest::TearDown();
  }
};

// Adding Main does not start anything yet: the command is still registered until the first frame,
// which uses it up. The list is not cleared after that frame, so the exact comparison also shows
// that starting up reached none of the recorded hooks. Four player events lead to three script
// calls.
TEST_F(MainEntryTest, StartsUpOnceAndTellsTheNetworkAboutFocusAndQuit) {
  engine::ScopedLogCapture log;
  AppFacade::Instance().RegisterCommand<StartUpCommand>(NotiConst::START_UP);
  engine::GameObject::Create("Entry")->AddComponent<Main>();
  EXPECT_TRUE(AppFacade::Instance().HasCommand("StartUp"));
  player->RunFrame();
  EXPECT_FALSE(AppFacade::Instance().HasCommand("StartUp"));
  EXPECT_TRUE(AppFacade::Instance().HasCommand("DispatchMessage"));

  player->SetFocus(false);
  player->SetFocus(true);
  player->SetPaused(true);
  player->Quit();
  player->RunFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"call Network.BackKickoutNet", "call Network.FocusCheckNet",
                                             "call Network.kickout"}));
  EXPECT_EQ(log.Count("后台"), 1);
  EXPECT_EQ(log.Count("前台"), 1);
}

// ---- the match scene holder ----

TEST_F(GameManagerTest, SceneHolderTakesFromThePoolOnceAndSwitchesItsCamera) {
  auto* holder = engine::GameObject::Create("GameManager")->AddComponent<SceneManager>();
  engine::GameObject* ball = engine::GameObject::Create("Ball");
  auto* cam = engine::GameObject::Create("Main Camera", ball->transform())->AddComponent<engine::Camera>();
  std::vector<std::string> taken;
  std::vector<engine::GameObject*> inited;
  // This hook and the next capture locals by reference, so they must not be called once the test
  // body has returned; TearDown clears both.
  SceneManager::takeFromPool = [&](const std::string& pool) {
    taken.push_back(pool);
    return ball;
  };
  SceneManager::initPlayers = [&](engine::GameObject* s) { inited.push_back(s); };

  holder->LoadSecne("ballscene");
  EXPECT_EQ(holder->ballScene.get(), ball);
  // Exiting deactivates the scene object but leaves its camera enabled; only HideScene switches
  // the camera off.
  holder->ExitGame();
  EXPECT_FALSE(ball->activeSelf());
  EXPECT_TRUE(cam->enabled());
  holder->HideScene();
  EXPECT_FALSE(cam->enabled());
  holder->LoadSecne("ballscene");  // only reactivates
  EXPECT_TRUE(ball->activeSelf());
  // Two loads but one entry: the second finds ballScene already set, so neither the pool nor the
  // player setup is asked again.
  EXPECT_EQ(taken, (std::vector<std::string>{"ballscene"}));
  EXPECT_EQ(inited, (std::vector<engine::GameObject*>{ball}));
  EXPECT_EQ(SceneManager::Instance(), holder);  // found by the scene search
}

}  // namespace
