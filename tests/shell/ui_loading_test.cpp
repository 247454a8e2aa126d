/*
 * Checks the loading screen: the tips, bar, glow, percentage and message box it shows for each
 * stage of extraction, update and module loading. The same operations are driven in three ways, by
 * direct calls, by notifications routed through an AppView, and from Lua. Stage operations change
 * the widgets at once, while download progress is only stored in static members of UILoading and
 * shown by the next frame update, so those tests run Frames before they look. Bodies are small
 * delimited strings, and a malformed one throws std::invalid_argument. The last tests cover the
 * companion panels, the frame rate display and a template without its children.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "data/qv_util.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_state.h"
#include "engine/ui/gui.h"
#include "shell/base/app_facade.h"
#include "shell/update/app_view.h"
#include "shell/update/black_panel.h"
#include "shell/update/loading.h"
#include "shell/update/show_fps.h"
#include "tests/shell/loading_fixture.h"

namespace loadingtest {
namespace {

using engine::LogLevel;

// An operation of the screen as a plain function, for tables of cases.
using Op = void (*)(UILoading&, std::string_view);
// The member pointer is a template argument, so each instantiation is an ordinary function without
// captures and converts to Op.
template <auto M>
void Call(UILoading& s, std::string_view body) {
  (s.*M)(body);
}

// The helpers read the widgets themselves, not the state behind them, so the tests check what a
// player would see.
class LoadingScreen : public LoadingFixture {
 protected:
  void SetUp() override {
    LoadingFixture::SetUp();
    // The base set-up has to come first, as it provides the fixed root under which the screen
    // places itself.
    screen = CloneScreen();
    ASSERT_NE(screen, nullptr);
  }
  float Fill() const { return screen->bar()->fillAmount(); }
  float GlowX() const { return screen->glow()->localPosition().x; }
  std::string Percent() const { return screen->percent()->text(); }
  std::string Tips() const { return screen->tips()->text(); }
  bool BoxShown() const { return screen->messageBox()->activeSelf(); }
  bool RetryShown() const { return screen->retryButton()->gameObject()->activeSelf(); }
  bool ConfirmShown() const { return screen->confirmButton()->gameObject()->activeSelf(); }

  UILoading* screen = nullptr;
};

TEST_F(LoadingScreen, CreationPlacesItUnderTheFixedRootInsetByTheScreenEdges) {
  EXPECT_EQ(seen.hookCalls, (std::vector<std::string>{"Init", "getSubRoot UIFixedRoot"}));
  EXPECT_EQ(UILoading::Instance(), screen);
  auto* rt = engine::AsRect(screen->transform());
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->parent(), fixedRoot);
  EXPECT_EQ(rt->anchorMin(), engine::Vector2(0, 0));
  EXPECT_EQ(rt->anchorMax(), engine::Vector2(1, 1));
  // With the anchors at the parent's corners, the offsets are plain insets: 120 units up from the
  // bottom and 120 down from the top.
  EXPECT_EQ(rt->offsetMin(), engine::Vector2(0, 120));
  EXPECT_EQ(rt->offsetMax(), engine::Vector2(0, -120));
  EXPECT_EQ(rt->localScale(), engine::Vector3(1, 1, 1));
  EXPECT_EQ(screen->version()->text(), "ver:2.3.4");
  EXPECT_EQ(seen.analytics, (std::vector<std::string>{"event_start_loading_ui"}));
  // Every child the screen needs is in the shipped template; the message box starts hidden.
  for (const void* child :
       std::vector<const void*>{screen->background(), screen->progressArea(), screen->tips(), screen->bar(),
                                screen->glow(), screen->percent(), screen->messageBox(), screen->messageText(),
                                screen->retryButton(), screen->confirmButton(), screen->version()})
    EXPECT_NE(child, nullptr);
  EXPECT_FALSE(BoxShown());
}

TEST_F(LoadingScreen, SecondScreenKeepsTheFirstAsInstance) {
  engine::ScopedLogCapture log;
  // The clone logs the error but does not replace the instance, so static callers keep reaching
  // the first screen.
  CloneScreen();
  EXPECT_EQ(UILoading::Instance(), screen);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Repeat XComponentSingletonUILoading"));
}

TEST_F(LoadingScreen, TipsOfTheStages) {
  struct Case {
    Op op;
    const char* body;
    const char* tips;
  };
  // The order matters: each row's text differs from the one before, so the observer should hear
  // exactly one change per row.
  const std::vector<Case> cases = {
      {&Call<&UILoading::OnExtractStart>, "正在解包文件:>files.txt",
       "开始释放资源，该过程不会消耗流量，请玩家耐心等待！"},
      {&Call<&UILoading::OnExtractProgress>, "1,2", "正在释放资源，该过程不会消耗流量，请玩家耐心等待！"},
      {&Call<&UILoading::OnExtractFinish>, "解包完成!!!", "资源释放完毕！"},
      {&Call<&UILoading::UpdateCheck>, "", "正在检查更新！"},
      {&Call<&UILoading::OnLoadingStart>, "", "正在加载模块，该过程不会消耗流量，请玩家耐心等待！"},
      {&Call<&UILoading::UpdateAsset>, "", "正在加载..."},
  };
  for (const Case& c : cases) {
    c.op(*screen, c.body);
    EXPECT_EQ(Tips(), c.tips) << c.body;
  }
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.tips);
  EXPECT_EQ(seen.tips, expected);  // the observer hears each change once
}

TEST_F(LoadingScreen, ExtractProgressShowsBarGlowAndPercentage) {
  // 3 of 12 is 0.25. The glow travels 626 units over the full bar, so it stands at 626 * 0.25 =
  // 156.5, and at 626 when the extraction is complete.
  screen->OnExtractProgress("3,12");
  EXPECT_FLOAT_EQ(Fill(), 0.25f);
  EXPECT_FLOAT_EQ(GlowX(), 156.5f);
  EXPECT_EQ(screen->glow()->localPosition().y, 0);
  EXPECT_EQ(Percent(), "25.00%");
  ASSERT_FALSE(seen.progress.empty());
  EXPECT_EQ(seen.progress.back(), (std::pair<float, std::string>{0.25f, "25.00%"}));
  screen->OnExtractProgress("12,12");
  EXPECT_FLOAT_EQ(GlowX(), 626);
  EXPECT_EQ(Percent(), "100.00%");
}

TEST_F(LoadingScreen, ModuleProgressMovesBarAndGlowButNotThePercentage) {
  // Leaves 50.00% in the label. Module loading then resets the bar to 0 and moves it to 3/4, with
  // the glow at 626 * 0.75 = 469.5, but does not write the label.
  screen->OnExtractProgress("1,2");
  screen->OnLoadingStart("");
  EXPECT_EQ(Fill(), 0);
  screen->OnLoadingProgress("3,4");
  EXPECT_FLOAT_EQ(Fill(), 0.75f);
  EXPECT_FLOAT_EQ(GlowX(), 469.5f);
  EXPECT_EQ(Percent(), "50.00%");
}

TEST_F(LoadingScreen, DownloadViewAdvancesFileByFileAndCountsEachFileOnce) {
  screen->UpdateStart("2|3500");  // 3.4 KB: rounded down to 3
  EXPECT_EQ(UILoading::m_downloadSize, 3);
  EXPECT_TRUE(UILoading::m_updateing);
  // Only remembers the size and speed for this file. The size is added to the total done when
  // UpdateDownload names the same file.
  UILoading::UpdateProgress("1.5|/data/a|0.7 Mb/s");
  Frames(1);
  EXPECT_EQ(Tips(), "正在更新...0kb/3kb,下载速度0.7 Mb/s");  // the file in flight is not counted yet
  EXPECT_EQ(Fill(), 0);
  UILoading::UpdateDownload("/data/a");
  UILoading::UpdateDownload("/data/a");  // the same file reported twice
  Frames(1);
  // The sum keeps its fraction, while the display works in whole kilobytes: 1.5 shows as 1kb, and
  // the percentage is 1/3, not 1.5/3.
  EXPECT_EQ(UILoading::m_alreadyDown, 1.5f);
  EXPECT_EQ(Tips(), "正在更新...1kb/3kb,下载速度0.7 Mb/s");
  EXPECT_EQ(Percent(), "33.33%");
  UILoading::UpdateProgress("2|/data/b|1.2 Mb/s");
  UILoading::UpdateDownload("/data/b");
  Frames(1);
  // 1.5 + 2 gives 3.5, shown as 3kb, which matches the total that was also rounded down, so the
  // bar ends exactly full.
  EXPECT_EQ(Tips(), "正在更新...3kb/3kb,下载速度1.2 Mb/s");
  EXPECT_EQ(Fill(), 1);
}

TEST_F(LoadingScreen, TotalUnderOneKilobyteShowsTheBarFull) {
  // 1023 bytes round down to a total of 0 KB. The bar must not divide by it, and shows the update
  // as complete instead.
  screen->UpdateStart("1|1023");
  EXPECT_EQ(UILoading::m_downloadSize, 0);
  Frames(1);
  EXPECT_EQ(Fill(), 1);
  EXPECT_EQ(Percent(), "100.00%");
  EXPECT_EQ(Tips(), "正在更新...0kb/0kb,下载速度0 Mb/s");
}

TEST_F(LoadingScreen, SizeQuestionShowsConfirmOnly) {
  // The size arrives as text in megabytes and is shown with two decimals, so 12.3456 becomes
  // 12.35.
  screen->UpdateAsk("12.3456");
  const std::string text = "需要更新12.35MB数据才可以进入游戏，请确认下载。";
  EXPECT_EQ(screen->messageText()->text(), text);
  EXPECT_TRUE(BoxShown());
  EXPECT_TRUE(ConfirmShown());
  EXPECT_FALSE(RetryShown());
  EXPECT_EQ(seen.messages, (std::vector<std::string>{text}));
  // A press reports false when its button is not on offer, so it cannot trigger a retry here.
  EXPECT_FALSE(UILoading::PressRetry());
}

TEST_F(LoadingScreen, FailureBodies) {
  struct Case {
    const char* body;
    const char* message;  // null: no message box
  };
  const Case cases[] = {
      {"Couldn't connect: host unreachable (7)", "连接服务器失败，请检查当前网络状态。（1）"},
      {"Timed out unreachable", "连接服务器失败，请检查当前网络状态。（1）"},  // "unreachable" wins
      {"Timed out", "连接服务器失败，请检查当前网络状态。（2）"},
      {"Error", "连接服务器失败，请检查当前网络状态。（3）"},
      {"Error 404", nullptr},  // only exactly "Error"
      {"error", nullptr},
      {"Something else", nullptr},
  };
  for (const Case& c : cases) {
    // Each body gets a fresh screen, so a box opened by the previous case cannot be mistaken for
    // this one's.
    UILoading::ResetState();
    UILoading* s = CloneScreen();
    ASSERT_NE(s, nullptr);
    // Gives the bar a known value, 1/4, to show that a failure leaves it alone.
    s->OnExtractProgress("1,4");
    const std::string tipsBefore = s->tips()->text();
    s->UpdateFailure(c.body);
    EXPECT_EQ(s->messageBox()->activeSelf(), c.message != nullptr) << c.body;
    if (c.message) {
      EXPECT_EQ(s->messageText()->text(), c.message) << c.body;
      EXPECT_TRUE(s->retryButton()->gameObject()->activeSelf()) << c.body;
      EXPECT_FALSE(s->confirmButton()->gameObject()->activeSelf()) << c.body;
    }
    EXPECT_EQ(s->tips()->text(), tipsBefore) << c.body;  // tips and bar keep their state
    EXPECT_FLOAT_EQ(s->bar()->fillAmount(), 0.25f) << c.body;
    // None of these bodies goes on to the asset manager. An empty body does, as the next test
    // shows.
    EXPECT_EQ(loader->inits, 0) << c.body;
  }
}

TEST_F(LoadingScreen, EmptyFailureSkipsTheUpdateToTheAssetManager) {
  // An empty body means there is nothing to report to the player: the screen treats the update as
  // done and starts the asset manager once.
  screen->UpdateFailure("");
  EXPECT_EQ(Tips(), "更新完成");
  EXPECT_FALSE(BoxShown());
  EXPECT_EQ(loader->inits, 1);
}

TEST_F(LoadingScreen, FinishWithoutDownloadLeavesThePercentageEmpty) {
  screen->UpdateStart("1|4096");
  // The body "NOT" marks a finish with nothing downloaded. The bar is filled, but the percentage
  // is cleared instead of claiming a download.
  screen->UpdateFinish("NOT");
  EXPECT_FALSE(UILoading::m_updateing);
  EXPECT_EQ(Fill(), 1);
  EXPECT_EQ(Percent(), "");
  EXPECT_EQ(Tips(), "检查更新完毕，准备进入游戏。");
  EXPECT_EQ(loader->inits, 1);
}

TEST_F(LoadingScreen, FinishAfterDownloadShowsAHundredPercent) {
  screen->UpdateStart("1|4096");
  screen->UpdateFinish("");
  // No file was reported, yet the amount done is set to the total, 4096 / 1024 = 4.
  EXPECT_EQ(UILoading::m_alreadyDown, 4);
  EXPECT_FALSE(UILoading::m_updateing);
  EXPECT_EQ(Fill(), 1);
  EXPECT_EQ(GlowX(), 626);
  EXPECT_EQ(Percent(), "100.00%");
  EXPECT_EQ(Tips(), "更新完成，准备进入游戏。");
  Frames(2);  // the frame update no longer overwrites it
  EXPECT_EQ(Tips(), "更新完成，准备进入游戏。");
  EXPECT_EQ(loader->inits, 1);
}

TEST_F(LoadingScreen, WithoutAnAssetLoaderTheScriptsCannotStartAndSaySo) {
  // UpdateFinish leads on to the asset manager, which needs a loader. Without one the problem is
  // logged once and the call still returns.
  QvAssetCacheMgr::set_AssetMgr(nullptr);
  engine::ScopedLogCapture log;
  screen->UpdateFinish("NOT");
  EXPECT_EQ(log.Count("no asset loader is installed"), 1);
}

TEST_F(LoadingScreen, ModuleLoadingViewFollowsTheScriptsValue) {
  // Sets the total to 100, so the value that scripts write to m_curUpdate reads directly as a
  // percentage: 40 fills the bar to 0.4.
  screen->UpdateAsset("");
  EXPECT_EQ(UILoading::m_downloadSize, 100);
  EXPECT_EQ(Fill(), 0);
  UILoading::m_curUpdate = 40;
  Frames(1);
  EXPECT_FLOAT_EQ(Fill(), 0.4f);
  EXPECT_EQ(Percent(), "40.00%");
  EXPECT_EQ(Tips(), "正在加载...");
  screen->UpdateAssetFinish();
  // Written after the finish, so the frame update must ignore it and leave the bar at 0.4.
  UILoading::m_curUpdate = 90;
  Frames(1);
  EXPECT_FLOAT_EQ(Fill(), 0.4f);
}

TEST_F(LoadingScreen, LoadingFinishDestroysTheScreen) {
  screen->OnLoadingFinish("");
  EXPECT_EQ(Tips(), "进入游戏！");
  EXPECT_EQ(seen.analytics, (std::vector<std::string>{"event_start_loading_ui", "event_end_loading_ui"}));
  // Taken while the screen still exists: the raw pointer dangles after the next frame, while the
  // Ref turns false.
  engine::Ref<UILoading> ref(screen);
  Frames(1);
  EXPECT_FALSE(ref);
}

TEST_F(LoadingScreen, HideProgressTogglesTheWholeArea) {
  // The argument is the wanted visibility, despite the method's name: false hides the area and
  // true shows it.
  screen->HideProgress(false);
  EXPECT_FALSE(screen->progressArea()->activeSelf());
  screen->HideProgress(true);
  EXPECT_TRUE(screen->progressArea()->activeSelf());
}

TEST_F(LoadingScreen, MalformedBodiesAreErrorsNamingThem) {
  struct Case {
    Op op;
    const char* body;
  };
  const std::vector<Case> cases = {
      {&Call<&UILoading::OnExtractProgress>, "3;12"},
      {&Call<&UILoading::OnExtractProgress>, "3,x"},
      {&Call<&UILoading::OnLoadingProgress>, "half"},
      {&Call<&UILoading::UpdateStart>, "2"},
      {&Call<&UILoading::UpdateStart>, "2|lots"},
      {&Call<&UILoading::UpdateAsk>, "12,5"},
      {&Call<&UILoading::UpdateAsk>, ""},
  };
  for (const Case& c : cases) {
    // Caught by hand rather than with EXPECT_THROW, because the message is checked as well: it
    // must quote the offending body.
    try {
      c.op(*screen, c.body);
      ADD_FAILURE() << "no error for \"" << c.body << "\"";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.body + "\""), std::string::npos) << e.what();
    }
  }
  // UpdateProgress is static and does not go through the table. The first body lacks its third
  // field, and the second has a size that is not a number.
  EXPECT_THROW(UILoading::UpdateProgress("1.5|file"), std::invalid_argument);
  EXPECT_THROW(UILoading::UpdateProgress("fast|file|1 Mb/s"), std::invalid_argument);
  // The second body above carried a valid speed, so the default value shows that the whole body is
  // parsed before anything is stored.
  EXPECT_EQ(UILoading::m_downspeed(), "0 Mb/s");  // nothing half-applied
}

// ---- the message view ----

class MessageView : public LoadingScreen {
 protected:
  // The screen is created first, so the view has something to forward to from its first message.
  void SetUp() override {
    LoadingScreen::SetUp();
    view = engine::GameObject::Create("GameManager")->AddComponent<AppView>();
  }
  void TearDown() override {
    // The view goes before the base tear-down, so it cannot forward a notification to a screen
    // that is already being taken apart.
    engine::DestroyImmediate(view->gameObject());
    LoadingScreen::TearDown();
  }
  // Bodies travel as std::any. Callers pass a std::string, not a literal, because a literal would
  // be stored as a const char*.
  void Send(std::string_view name, std::any body = std::string()) {
    AppFacade::Instance().SendMessageCommand(name, std::move(body));
  }
  AppView* view = nullptr;
};

TEST_F(MessageView, RoutesTheUpdateNotificationsToTheScreen) {
  struct Case {
    const char* name;
    std::any body;
    const char* tips;
  };
  // The rows build on each other: UpdateMessage and UpdateExtract change nothing, so they expect
  // the tips left by ExtractProgress.
  const std::vector<Case> cases = {
      {"ExtractStart", std::string("正在解包文件:>files.txt"), "开始释放资源，该过程不会消耗流量，请玩家耐心等待！"},
      {"ExtractProgress", std::string("3,12"), "正在释放资源，该过程不会消耗流量，请玩家耐心等待！"},
      {"UpdateMessage", std::string("free text"), "正在释放资源，该过程不会消耗流量，请玩家耐心等待！"},
      {"UpdateExtract", std::string(), "正在释放资源，该过程不会消耗流量，请玩家耐心等待！"},
      {"ExtractFinish", std::string("解包完成!!!"), "资源释放完毕！"},
      {"UpdateCheck", std::string(), "正在检查更新！"},
  };
  for (const Case& c : cases) {
    Send(c.name, c.body);
    EXPECT_EQ(Tips(), c.tips) << c.name;
  }
  // Still the 3/12 from the ExtractProgress row, as the later rows do not touch the label.
  EXPECT_EQ(Percent(), "25.00%");
  Send("UpdateAsk", 12.3456f);  // the decision sends the size as a float
  EXPECT_EQ(screen->messageText()->text(), "需要更新12.35MB数据才可以进入游戏，请确认下载。");
  Send("UpdateStart", std::string("1|2048"));
  Send("UpdateProcess", std::string("2|f|3 Mb/s"));
  Send("UpdateDownload", std::string("f"));
  // The process and download notifications only store values, so a frame has to pass before the
  // tips show them. The finish below writes its text at once.
  Frames(1);
  EXPECT_EQ(Tips(), "正在更新...2kb/2kb,下载速度3 Mb/s");
  Send("UpdateFinish", std::string("NOT"));
  EXPECT_EQ(Tips(), "检查更新完毕，准备进入游戏。");
  Send("UpdateFailure", std::string("Error"));
  EXPECT_EQ(screen->messageText()->text(), "连接服务器失败，请检查当前网络状态。（3）");
}

TEST_F(MessageView, RegistersItsInterestListOnceAtCreation) {
  EXPECT_EQ(AppView::InterestList(),
            (std::vector<std::string>{"UpdateMessage", "UpdateExtract", "UpdateCheck", "UpdateStart", "UpdateAsk",
                                      "UpdateProcess", "UpdateDownload", "UpdateFinish", "UpdateFailure",
                                      "ExtractStart", "ExtractProgress", "ExtractFinish"}));
  Send("UpdateStart", std::string("1|2048"));
  Send("UpdateProcess", std::string("1|f|1 Mb/s"));
  Send("UpdateDownload", std::string("f"));
  EXPECT_EQ(UILoading::m_alreadyDown, 1);  // one view, one count
}

TEST_F(MessageView, MalformedBodyIsLoggedAndRoutingGoesOn) {
  engine::ScopedLogCapture log;
  // The same body throws when the screen is called directly. On this route the error ends up in
  // the log and does not reach the sender.
  Send("ExtractProgress", std::string("3;12"));
  Send("UpdateProcess", std::string("garbage"));
  EXPECT_EQ(log.Count("\"3;12\""), 1);
  EXPECT_EQ(log.Count("\"garbage\""), 1);
  Send("UpdateCheck");
  EXPECT_EQ(Tips(), "正在检查更新！");
}

TEST_F(MessageView, ProgressFromWorkerThreadsReachesTheFrameUpdate) {
  Send("UpdateStart", std::string("40|41943040"));  // 40 files of 1 MB
  // Two workers, as a stalled transfer and its retry can overlap; each reports every file twice.
  auto worker = [this](int first) {
    // One worker takes the even files and the other the odd ones, 20 each. The 1024 report
    // replaces the 512 one, and the second UpdateDownload adds nothing, so each file counts for
    // 1024 KB.
    for (int i = first; i < 40; i += 2) {
      std::string file = "/data/f" + std::to_string(i);
      Send("UpdateProcess", std::string("512|" + file + "|1.0 Mb/s"));
      Send("UpdateProcess", std::string("1024|" + file + "|1.0 Mb/s"));
      Send("UpdateDownload", file);
      Send("UpdateDownload", file);
    }
  };
  std::thread a(worker, 0);
  Frames(3);  // frames read the values while the workers write them
  a.join();
  std::thread b(worker, 1);
  b.join();
  // One more frame on the main thread picks up the final values: 41943040 / 1024 = 40960 KB, the
  // same as 40 files of 1024 KB.
  Frames(1);
  EXPECT_EQ(UILoading::m_alreadyDown, 40 * 1024);
  EXPECT_EQ(Tips(), "正在更新...40960kb/40960kb,下载速度1.0 Mb/s");
  EXPECT_EQ(Percent(), "100.00%");
}

// ---- buttons ----

TEST_F(LoadingScreen, ButtonsHideTheMessageBox) {
  EXPECT_FALSE(UILoading::PressConfirm());  // not shown
  // The size question offers only the confirm button and a time-out only the retry button, so in
  // each state just one of the two presses is accepted.
  screen->UpdateAsk("11");
  EXPECT_TRUE(UILoading::PressConfirm());
  EXPECT_FALSE(BoxShown());
  screen->UpdateFailure("Timed out");
  EXPECT_FALSE(UILoading::PressConfirm());
  EXPECT_TRUE(UILoading::PressRetry());
  EXPECT_FALSE(BoxShown());
}

// ---- companions ----

TEST_F(LoadingFixture, BlackPanelMovesItsTopEdgeDownOnNotchedScreens) {
  auto tpl = engine::Resources::Load<engine::GameObject>("BlackPanel");
  ASSERT_TRUE(tpl);
  engine::GameObject* go = engine::Instantiate(tpl.get());
  auto* rt = engine::AsRect(go->transform());
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->parent(), fixedRoot);
  EXPECT_EQ(rt->offsetMin(), engine::Vector2(0, 0));
  EXPECT_EQ(rt->offsetMax(), engine::Vector2(0, 0));
  // Reporting a screen without a notch leaves the panel at full size. With a notch only the top
  // edge moves, by 55 units, and the bottom stays at 0.
  QvUtil::SetLiuHaiStat(false);
  EXPECT_EQ(rt->offsetMax(), engine::Vector2(0, 0));
  QvUtil::SetLiuHaiStat(true);
  EXPECT_EQ(rt->offsetMax(), engine::Vector2(0, -55));
  EXPECT_EQ(rt->offsetMin(), engine::Vector2(0, 0));
  EXPECT_EQ(BlackPanel::Instance(), go->GetComponent<BlackPanel>());
  // The receiver is static and would otherwise stay set after this test.
  QvUtil::liuHaiReceiver = nullptr;
}

TEST_F(LoadingFixture, LoadingPanelShowsAndHides) {
  auto* go = engine::GameObject::Create("Loading");
  // A position away from the origin, so the check below proves that creating the panel resets it.
  go->transform()->set_localPosition({5, 5, 5});
  auto* panel = go->AddComponent<Loading>();
  EXPECT_EQ(Loading::Instance(), panel);
  EXPECT_EQ(go->transform()->parent(), fixedRoot);
  EXPECT_EQ(go->transform()->localPosition(), engine::Vector3(0, 0, 0));
  panel->Hide();
  EXPECT_FALSE(go->activeSelf());
  panel->Show();
  EXPECT_TRUE(go->activeSelf());
  Loading::set_Instance(nullptr);
}

TEST_F(LoadingFixture, ShowFpsReadsFramesOverRealTimeAndDrawsThemScaled) {
  auto* host = engine::GameObject::Create("GameManager");
  auto* fps = host->AddComponent<ShowFPS>();
  std::vector<std::string> scale;
  // The hooks capture the local vector by reference, so they have to be cleared before this test
  // returns.
  ShowFPS::ScaleHooks().begin = [&] { scale.push_back("begin"); };
  ShowFPS::ScaleHooks().end = [&] { scale.push_back("end"); };
  Frames(1);
  EXPECT_EQ(fps->f_Fps, 0);  // no reading before half a second has passed
  Frames(40);                // 1/60 s per frame
  // The first reading comes when more than 0.5 s passed: 32 frames counted (the first one included)
  // over 31 steps of real time.
  EXPECT_NEAR(fps->f_Fps, 32 / (31 / 60.0), 0.01);
  ASSERT_FALSE(engine::GUI::labels().empty());
  const engine::GUILabel& label = engine::GUI::labels().back();
  EXPECT_EQ(label.text, engine::FormatNumber(fps->f_Fps, "f2"));
  EXPECT_EQ(label.position, engine::Rect(0, 0, 200, 200));
  EXPECT_EQ(label.style.fontSize, 50);
  EXPECT_EQ(label.style.normal.textColor, engine::Color::red());
  // The labels have to be drawn between the two hooks, so the scale is set before the first and
  // restored after the last.
  EXPECT_EQ(scale.front(), "begin");
  EXPECT_EQ(scale.back(), "end");
  QvUtil::ShowFPS(false);
  EXPECT_FALSE(fps->enabled());
  ShowFPS::ScaleHooks() = {};
}

TEST_F(LoadingScreen, ScriptsDriveTheScreenThroughItsInstance) {
  engine::LuaState lua;
  engine::RegisterCoreBindings(lua);
  RegisterLoadingScreenLua(lua);
  // Runs the screen from Lua, static members included. An exception from a malformed body must
  // arrive as a Lua error that pcall can catch, with the body still quoted in its text.
  lua.DoString(R"(
    local s = UILoading.Instance
    s:OnExtractProgress("3,12")
    s:UpdateAsset("")
    s.m_curUpdate = 50
    assert(s.m_curUpdate == 50)
    local ok, err = pcall(function() s:UpdateStart("oops") end)
    assert(not ok and err:find('"oops"', 1, true), tostring(err))
    s:UpdateProgress("1|f|2 Mb/s")
  )");
  EXPECT_EQ(UILoading::m_curUpdate, 50);
  EXPECT_EQ(UILoading::m_downspeed(), "2 Mb/s");
  Frames(1);
  // 50 of the 100 set by UpdateAsset, so the rejected UpdateStart did not change the total.
  EXPECT_EQ(Percent(), "50.00%");
  lua.DoString("UILoading.Instance:Hide()");
  // Hide takes effect by the next frame, after which Lua must see nil rather than a handle to a
  // destroyed screen.
  Frames(1);
  lua.DoString("assert(UILoading.Instance == nil)");
}

// A second creation step would hook the buttons twice, so one retry would restart the update twice.
TEST_F(LoadingScreen, ScriptsRunningTheCreationStepAgainChangeNothing) {
  engine::LuaState lua;
  engine::RegisterCoreBindings(lua);
  RegisterLoadingScreenLua(lua);
  // Compared with the count before the call, so the test does not depend on how many creation
  // steps the set-up ran.
  const auto inits = std::count(seen.hookCalls.begin(), seen.hookCalls.end(), "Init");
  lua.DoString("UILoading.Instance:Awake()");
  EXPECT_EQ(std::count(seen.hookCalls.begin(), seen.hookCalls.end(), "Init"), inits);
}

TEST_F(LoadingFixture, TemplateWithoutItsChildrenNamesWhatIsMissingAndStillRuns) {
  engine::ScopedLogCapture log;
  auto* go = engine::GameObject::Create("UILoading");
  // Only the rect transform is present, so every child lookup fails. Each is logged once with its
  // path and the component type expected there.
  go->AddComponent<engine::RectTransform>();
  auto* bare = go->AddComponent<UILoading>();
  for (const char* path : {"\"bg\" Image", "\"progress/progress/efftct\" RectTransform",
                           "\"MessageBox/Info/Start\" Button", "\"version\" Text"})
    EXPECT_EQ(log.Count(std::string("UILoading: the template has no ") + path), 1) << path;
  // These calls write to widgets that do not exist. They must skip them and still keep the state
  // and notify the observers.
  bare->OnExtractProgress("3,12");
  bare->UpdateAsk("12");
  bare->UpdateStart("1|2048");
  Frames(1);
  EXPECT_FALSE(UILoading::PressConfirm());
  EXPECT_EQ(seen.messages.size(), 1u);  // the host still hears what would be shown
}

}  // namespace
}  // namespace loadingtest
