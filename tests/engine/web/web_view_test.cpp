/*
 * Runs a WebView inside a Player, with pages served by a local HTTP server and input from
 * InputSimulator. Each test loads a page, usually shows it, and then advances frames, because
 * loading, gestures and the show transition progress as frames run. Two listeners set up by the
 * fixture record finished loads and received messages, and the tests wait on and compare those
 * records. Results are read either from the view's own pixels or from the whole rendered screen.
 */
#include "engine/web/web_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/platform/host_settings.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_simulator.h"
#include "engine/ui/ui_runtime.h"
#include "tests/engine/web/web_fixture.h"
#include "tests/support/http_test_server.h"

namespace engine {
namespace {

using namespace webtest;

class WebViewTest : public ::testing::Test {
 protected:
  static constexpr int kW = 400, kH = 300;

  void SetUp() override {
    HostSettings h = HostSettings::FromMachine();
    h.screenWidth = kW;
    h.screenHeight = kH;
    host = std::make_unique<ScopedHostSettings>(h);
    player = std::make_unique<Player>(std::make_unique<VirtualClock>());
    Input::Reset();
    InputSimulator::Reset();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    // The page names p.png and next.html by relative address, so both must sit beside page.html on
    // the server.
    server.SetFile("/page.html", TestPage());
    server.SetFile("/p.png", ToString(BlueSquare()->EncodeToPNG()));
    server.SetFile("/next.html", "<html><body><p>Second</p></body></html>");
    view = GameObject::Create("Web")->AddComponent<WebView>();
    view->set_frame(Rect(0, 0, 300, 200));
    // Each finished load becomes one string, status first, such as "200 " and the address.
    // LoadAndWait depends on this list growing.
    view->OnPageFinished.AddListener(
        [this](int status, const std::string& url) { finished.push_back(std::to_string(status) + " " + url); });
    view->OnMessageReceived.AddListener([this](const WebViewMessage& m) { messages.push_back(m); });
  }
  void TearDown() override {
    // The player goes before the host settings it was created under, the reverse of SetUp.
    player.reset();
    InputSimulator::Reset();
    Input::Reset();
    host.reset();
  }
  static std::string ToString(const Bytes& b) { return {b.begin(), b.end()}; }

  // Frames until `done` holds; bounded in real time, as the page arrives from a server thread.
  bool RunUntil(const std::function<bool()>& done) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
      player->RunFrame();
      std::this_thread::yield();
    }
    // Asked once more after the loop, so a condition met by the last frame before the deadline
    // still counts.
    return done();
  }
  bool LoadAndWait(const std::string& url) {
    // The count is taken before Load, so a load that finishes within the call is not missed.
    // Failed loads are recorded too: true means finished, not succeeded.
    size_t before = finished.size();
    view->Load(url);
    return RunUntil([&] { return finished.size() > before; });
  }
  void Gesture(const std::function<void()>& queue) {
    // The callback only queues input; the frames that follow deliver it, so its effects can be
    // checked once this returns.
    queue();
    player->RunUntil([] { return !InputSimulator::busy(); }, 30);
  }
  // The screen point of a page point in a frame whose top-left corner is at (fx, fy).
  Vector2 OnScreen(float x, float y, float fx = 0, float fy = 0) const { return {fx + x, kH - (fy + y) - 0.5f}; }

  std::unique_ptr<ScopedHostSettings> host;
  std::unique_ptr<Player> player;
  qvtest::HttpTestServer server;
  // Not owned by the fixture. The view can be destroyed during a test, as the close button test
  // does, and this pointer is not cleared then.
  WebView* view = nullptr;
  std::vector<std::string> finished;
  std::vector<WebViewMessage> messages;
};

TEST_F(WebViewTest, APageFromAServerIsDrawnWithItsPicturesIntoTheFrameOnTheScreen) {
  view->set_frame(Rect(50, 40, 300, 200));
  ASSERT_TRUE(LoadAndWait(server.Url("page.html")));
  EXPECT_EQ(finished, std::vector<std::string>{"200 " + server.Url("page.html")});
  view->Show();
  player->RunFrame();
  FrameBuffer screen;
  UIRuntime::RenderFrame(screen);
  // Adds the frame's corner and flips y, since screen rows count from the bottom: page point (10,
  // 10) is column 60, row 300 - 1 - 50 = 249.
  auto px = [&](int x, int y) { return screen.GetPixel(50 + x, kH - 1 - (40 + y)); };
  EXPECT_EQ(px(10, 10), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(px(152, 2), (Color32{0, 0, 255, 255})) << "the picture came through the URL reader";
  EXPECT_EQ(px(280, 190), (Color32{255, 255, 255, 255}));
  int dark = 0;
  for (int y = 20; y < 60; ++y)
    for (int x = 0; x < 120; ++x) dark += IsDark(px(x, y));
  EXPECT_GT(dark, 100) << "the heading's text";
  EXPECT_EQ(screen.GetPixel(20, kH - 1 - 10), (Color32{0, 0, 0, 255})) << "outside the frame";
}

TEST_F(WebViewTest, FailedLoadsReportTheirStatusAndShowAnErrorPage) {
  struct Case {
    std::string url;
    std::string status;
  };
  // With no HTTP answer at all the status is 0, while an absent local file reports 404 just as an
  // absent server page does.
  const Case cases[] = {
      {server.Url("missing.html"), "404"},
      {"http://127.0.0.1:1/page.html", "0"},
      {"file:///nonexistent/qv-web/page.html", "404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_TRUE(LoadAndWait(c.url));
    // The list keeps growing over the cases, so only its last entry belongs to this one.
    EXPECT_EQ(finished.back(), c.status + " " + c.url);
    EXPECT_EQ(view->url(), c.url);
    EXPECT_GT(DarkPixels(view->Pixels(), 0, 0, 300, 80), 0) << "the error page";
  }
}

TEST_F(WebViewTest, AClickOnAMessageLinkRaisesItAndStaysOnThePage) {
  ASSERT_TRUE(LoadAndWait(server.Url("page.html")));
  view->Show();
  player->RunFrame();
  // The link starts at y 130, so row 140 falls on its text. OnScreen turns it into y 300 - 140 -
  // 0.5 = 159.5, the middle of that pixel row.
  Gesture([&] { InputSimulator::Click(OnScreen(20, 140)); });
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].path, "submit");
  EXPECT_EQ(messages[0].args, (std::vector<std::pair<std::string, std::string>>{{"score", "5"}, {"done", "1"}}));
  EXPECT_EQ(view->url(), server.Url("page.html"));
  EXPECT_FALSE(view->isLoading());
}

TEST_F(WebViewTest, OtherLinksNavigateAndTheBackKeyReturns) {
  ASSERT_TRUE(LoadAndWait(server.Url("page.html")));
  view->SetBackButtonEnabled(true);
  view->Show();
  player->RunFrame();
  Gesture([&] { InputSimulator::Click(OnScreen(20, 170)); });
  EXPECT_FALSE(view->isLoading()) << "a script link has nothing to load";
  EXPECT_EQ(view->url(), server.Url("page.html"));
  Gesture([&] { InputSimulator::Click(OnScreen(20, 110)); });
  // The first entry is the page loaded at the start, so the link's page is the second and the
  // return by the escape key the third.
  ASSERT_TRUE(RunUntil([&] { return finished.size() == 2; }));
  EXPECT_EQ(finished[1], "200 " + server.Url("next.html"));
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(view->CanGoBack());
  Gesture([&] { InputSimulator::Key("escape"); });
  ASSERT_TRUE(RunUntil([&] { return finished.size() == 3; }));
  EXPECT_EQ(view->url(), server.Url("page.html"));
}

TEST_F(WebViewTest, ClicksBeforeTheShowHasEndedDoNothing) {
  ASSERT_TRUE(LoadAndWait(server.Url("page.html")));
  view->Show(true, WebViewTransitionEdge::None, 0.4f);
  player->RunFrames(12);  // 0.2 s of 0.4
  EXPECT_NEAR(view->showProgress(), 0.5f, 0.05f);
  // Calls the view directly instead of queuing a gesture, so no frames pass and the transition
  // stays half way.
  view->ClickAt(OnScreen(20, 140));
  EXPECT_TRUE(messages.empty());
  // Makes 25 frames, about 0.417 s, just past the 0.4 s transition.
  player->RunFrames(13);
  EXPECT_FLOAT_EQ(view->showProgress(), 1);
  view->ClickAt(OnScreen(20, 140));
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WebViewTest, TheWheelAndDragsScrollWithinThePage) {
  std::string tall =
      "<html><body style=\"margin:0\"><div style=\"height:1000px\"></div>"
      "<div style=\"background-color:#ff0000;height:50px\"></div></body></html>";
  server.SetFile("/tall.html", tall);
  ASSERT_TRUE(LoadAndWait(server.Url("tall.html")));
  view->Show();
  player->RunFrame();
  Gesture([&] { InputSimulator::Scroll(OnScreen(100, 100), {0, -3}); });
  // Three wheel steps down move the page 120 px, 40 px each.
  EXPECT_EQ(view->scrollY(), 120);
  // Asks for 2400 px more, far beyond the page's end, to reach the limit: 1050 px of content less
  // the 200 px frame.
  for (int i = 0; i < 20; ++i) Gesture([&] { InputSimulator::Scroll(OnScreen(100, 100), {0, -3}); });
  EXPECT_EQ(view->scrollY(), 1050 - 200) << "stops at the end of the page";
  // Row 199 at scroll 850 is page row 1049, the last row of the red bar.
  EXPECT_EQ(At(view->Pixels(), 10, 199), (Color32{255, 0, 0, 255}));
  player->RunFrame();
  FrameBuffer screen;
  UIRuntime::RenderFrame(screen);
  EXPECT_EQ(screen.GetPixel(10, kH - 1 - 199), (Color32{255, 0, 0, 255})) << "the screen shows the scrolled page";
  // The pointer moves 100 px down, so the scroll falls from 850 to 750.
  Gesture([&] { InputSimulator::Drag(OnScreen(100, 50), OnScreen(100, 150), 5); });
  EXPECT_EQ(view->scrollY(), 750) << "dragging down shows what is above";
}

TEST_F(WebViewTest, TheCloseButtonAsksAndCloses) {
  view->SetShowToolbar(true);
  ASSERT_TRUE(LoadAndWait(server.Url("page.html")));
  view->Show();
  player->RunFrame();
  EXPECT_EQ(At(view->Pixels(), 10, WebView::kToolbarHeight + 10), (Color32{255, 0, 0, 255})) << "page below the bar";
  bool allow = false;
  int asked = 0;
  // The listener answers through the reference: the first click is refused and the view must
  // survive it, the second is allowed.
  view->OnShouldClose.AddListener([&](bool& answer) {
    ++asked;
    answer = allow;
  });
  // The button is hit 20 px in from the right edge of the 300 px wide frame and 20 px down, within
  // the toolbar.
  Vector2 close = OnScreen(300 - 20, 20);
  Gesture([&] { InputSimulator::Click(close); });
  EXPECT_EQ(asked, 1);
  // Taken while the view is alive, as a Ref turns false once its object is destroyed, whereas the
  // plain pointer would dangle.
  Ref<WebView> ref(view);
  EXPECT_TRUE(ref);
  allow = true;
  Gesture([&] { InputSimulator::Click(close); });
  EXPECT_EQ(asked, 2);
  player->RunFrame();
  EXPECT_FALSE(ref) << "closed";
}

TEST_F(WebViewTest, APageKeptAcrossASceneLoadIsStillDrawn) {
  // Must come before the scene change, which the view is meant to outlive.
  DontDestroyOnLoad(view->gameObject());
  ASSERT_TRUE(LoadAndWait(server.Url("page.html")));
  view->Show();
  player->RunFrame();
  // The new scene creates nothing, so the red pixel checked below can come only from the view that
  // was kept.
  SceneManager::RegisterScene("Empty", [](Scene&) {});
  ASSERT_TRUE(SceneManager::LoadSceneNow("Empty"));
  player->RunFrame();
  FrameBuffer screen;
  UIRuntime::RenderFrame(screen);
  EXPECT_EQ(screen.GetPixel(10, kH - 1 - 10), (Color32{255, 0, 0, 255}));
}

}  // namespace
}  // namespace engine
