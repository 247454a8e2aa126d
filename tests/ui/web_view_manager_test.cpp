#include "ui/web_view_manager.h"

#include <chrono>
#include <thread>

#include "data/qv_util.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_simulator.h"
#include "tests/support/http_test_server.h"
#include "tests/ui/ui_fixture.h"

namespace {

using Args = std::vector<std::pair<std::string, std::string>>;

class WebViewManagerTest : public uitest::UiFixture {
 protected:
  engine::HostSettings Host() override {
    engine::HostSettings hs = UiFixture::Host();
    hs.screenWidth = 400;
    hs.screenHeight = 600;
    return hs;
  }
  void SetUp() override {
    UiFixture::SetUp();
    lua->DoString("WenJuanPanel = { OnWebViewClose = function(t) log[#log + 1] = '[' .. t .. ']' end }");
    mgr = engine::GameObject::Create("WenJuan")->AddComponent<WebViewManager>();
    mgr->url = "http://127.0.0.1:1/never.html";  // no server: the page never opens by itself
  }
  void TearDown() override {
    WebViewManager::defaultUrl.clear();
    engine::InputSimulator::Reset();
    UiFixture::TearDown();
  }
  engine::WebView* Open() {
    mgr->OpenUrl();
    return mgr->_webView.get();
  }
  void Message(engine::WebView* w, Args args) {
    engine::WebViewMessage m;
    m.rawMessage = "qvmsg://submit";
    m.scheme = "qvmsg";
    m.path = "submit";
    m.args = std::move(args);
    w->OnMessageReceived.Invoke(m);
  }
  bool RunUntil(const std::function<bool()>& done) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
      Frames(1);
      std::this_thread::yield();
    }
    return done();
  }

  WebViewManager* mgr = nullptr;
};

TEST_F(WebViewManagerTest, TheAnswerListsTheArgumentsInOrderAndClosesThePage) {
  engine::ScopedLogCapture log;
  engine::Ref<engine::WebView> w = Open();
  ASSERT_TRUE(w);
  Message(w.get(), {{"score", "5"}, {"done", "1"}});
  EXPECT_EQ(Calls(), "[score=5&done=1&]");
  EXPECT_FALSE(mgr->_webView);
  Frames(1);
  EXPECT_FALSE(w) << "the component is destroyed";
  EXPECT_EQ(log.texts(engine::LogLevel::Info),
            (std::vector<std::string>{"WebViewManager OpenUrl", "_webView.Load", "_webView_OnMessageReceived",
                                      "qvmsg://submit,submit,qvmsg", "key:score value:5", "key:done value:1",
                                      "msg:score=5&done=1&"}));
}

TEST_F(WebViewManagerTest, AnswerTexts) {
  struct Case {
    Args args;
    const char* answer;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"score", "5"}, {"done", "1"}}, "score=5&done=1&"},
      {{{"done", "1"}, {"score", "5"}}, "done=1&score=5&"},
      {{{"name", "Li Lei"}, {"note", "ok?/+"}}, "name=Li Lei&note=ok?/+&"},
      {{{"score", "5&admin=1"}}, "score=5%26admin%3D1&"},  // a page-made value cannot add a field
      {{{"a=b", "100%"}}, "a%3Db=100%25&"},
  };
  for (const Case& c : cases) EXPECT_EQ(WebViewManager::AnswerText(c.args), c.answer);
}

TEST_F(WebViewManagerTest, AMessageWithoutArgumentsStillCallsTheScriptAndCloses) {
  engine::Ref<engine::WebView> w = Open();
  Message(w.get(), {});
  EXPECT_EQ(Calls(), "[]");
  Frames(1);
  EXPECT_FALSE(w);
}

TEST_F(WebViewManagerTest, ClosingGivesCloseOnceEvenAfterASecondOpenUrl) {
  engine::ScopedLogCapture log;
  engine::Ref<engine::WebView> w = Open();
  EXPECT_EQ(Open(), w.get()) << "the open page is reused";
  w->RequestClose();
  EXPECT_EQ(Calls(), "[close]");
  EXPECT_EQ(log.Count("_webView_OnShouldClose"), 1);
  Frames(1);
  EXPECT_FALSE(w);
  engine::Ref<engine::WebView> again = Open();
  ASSERT_TRUE(again);
  Message(again.get(), {{"k", "v"}});
  EXPECT_EQ(Calls(), "[k=v&]") << "the new page is subscribed once too";
}

TEST_F(WebViewManagerTest, AScriptReopeningFromItsCloseHandlerGetsALivePage) {
  SetGlobal("mgr", mgr);
  lua->DoString(
      "WenJuanPanel.OnWebViewClose = function(t) log[#log + 1] = t; if t == 'close' then mgr.url = "
      "'http://127.0.0.1:1/again.html'; mgr:OpenUrl() end end");
  engine::WebView* first = Open();
  first->RequestClose();
  EXPECT_EQ(Calls(), "close");
  engine::Ref<engine::WebView> second = mgr->_webView;
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), first);
  EXPECT_EQ(mgr->url, "http://127.0.0.1:1/again.html");
  Frames(1);
  ASSERT_TRUE(second) << "not the closing one";
  Message(second.get(), {{"a", "1"}});
  EXPECT_EQ(Calls(), "a=1&");
}

class WebViewManagerFrame : public WebViewManagerTest, public ::testing::WithParamInterface<std::array<int, 6>> {
 protected:
  engine::HostSettings Host() override {
    engine::HostSettings hs = UiFixture::Host();
    hs.screenWidth = GetParam()[0];
    hs.screenHeight = GetParam()[1];
    return hs;
  }
};

TEST_P(WebViewManagerFrame, CoversTheMiddleHalfOnWholePixels) {
  engine::WebView* w = Open();
  auto p = GetParam();
  EXPECT_EQ(w->frame(), engine::Rect(float(p[2]), float(p[3]), float(p[4]), float(p[5])));
  EXPECT_TRUE(w->toolbarShown());
  EXPECT_TRUE(w->backButtonEnabled());
}

INSTANTIATE_TEST_SUITE_P(Screens, WebViewManagerFrame,
                         ::testing::Values(std::array<int, 6>{1920, 1080, 0, 270, 1920, 540},
                                           std::array<int, 6>{1920, 1081, 0, 270, 1920, 540},
                                           std::array<int, 6>{1081, 7, 0, 1, 1081, 3}),
                         [](const auto& info) {
                           return std::to_string(info.param[0]) + "x" + std::to_string(info.param[1]);
                         });

TEST_F(WebViewManagerTest, AnEmptyUrlOpensTheDefaultAddress) {
  EXPECT_EQ(WebViewManager::DefaultUrl(), QvUtil::GetUpdateUrl() + "wenjuan.html");
  qvtest::HttpTestServer server;
  server.SetFile("/wenjuan.html", "<p>Q</p>");
  WebViewManager::defaultUrl = server.Url("wenjuan.html");
  mgr->url.clear();
  engine::ScopedLogCapture log;
  engine::WebView* w = Open();
  ASSERT_TRUE(RunUntil([&] { return w->isShown(); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "_webView_OnPageFinished 200:" + server.Url("wenjuan.html")));
  EXPECT_EQ(server.CountRequests("/wenjuan.html"), 1);
}

TEST_F(WebViewManagerTest, AServedPageIsShownAndItsSubmitLinkAnswersTheScript) {
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  qvtest::HttpTestServer server;
  server.SetFile("/q.html",
                 "<html><body style=\"margin:0\"><h1>Questionnaire</h1>"
                 "<a href=\"qvmsg://submit?score=5&amp;done=1\" style=\"position:absolute;left:0px;top:130px\">"
                 "Submit</a></body></html>");
  server.SetFile("/gone.html", "");
  server.SetFault("/gone.html", qvtest::HttpFault::NotFound());
  mgr->url = server.Url("gone.html");
  engine::ScopedLogCapture log;
  engine::WebView* w = Open();
  ASSERT_TRUE(RunUntil([&] { return w->isShown(); }));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "_webView_OnPageFinished 404:" + server.Url("gone.html")));
  mgr->url = server.Url("q.html");
  Open();
  ASSERT_TRUE(RunUntil([&] { return w->url() == server.Url("q.html") && !w->isLoading(); }));
  Frames(2);
  // Frame (0, 150, 400, 300) on the 400 x 600 screen; the page starts under the 40-pixel toolbar.
  engine::InputSimulator::Click({20, 600 - (150 + 40 + 140.0f)});
  player->RunUntil([] { return !engine::InputSimulator::busy(); }, 30);
  EXPECT_EQ(Calls(), "[score=5&done=1&]");
}

}  // namespace
