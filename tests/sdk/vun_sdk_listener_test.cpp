/*
 * Sends platform callbacks by name to the VunSDKListener object and checks their effects: the
 * script calls they run, a quit request, the init flag, a log entry or a JPEG on disk. Each test
 * starts from an SDK brought up by InitSdk, and Send returns the scripts that one message
 * produced. Captures need one more step, since their file is written only when the player runs a
 * frame.
 */
#include "sdk/vun_sdk_listener.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/json_limits.h"
#include "engine/platform/application.h"
#include "tests/sdk/sdk_fixture.h"
#include "tests/support/deep_json.h"

namespace vunsdk::testing {
namespace {

using Calls = std::vector<std::string>;

class ListenerTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    InitSdk();
  }
  // The tests compare whole lists, so they count on TakeScripts handing over only what ran since
  // the previous Send.
  Calls Send(const std::string& method, const std::string& message) {
    engine::SendMessage("VunSDKListener", method, message);
    return TakeScripts();
  }
};

// Login members become key=value pairs joined by &, in the order the message has them. A string
// loses its quotes, so uid "42" and uid 42 both give uid=42. PlatformAntiState differs: its JSON
// goes to the script whole. The two onPay messages run no script.
TEST_F(ListenerTest, CallbacksRouteToScripts) {
  struct Case {
    const char* method;
    const char* message;
    Calls calls;
  } cases[] = {
      {"LoginSuccess", R"({"uid":"42","sign":"ab"})", {"Account.LoginSucc(uid=42&sign=ab)"}},
      {"LoginSuccess", R"({"sign":"ab","uid":42})", {"Account.LoginSucc(sign=ab&uid=42)"}},  // message order
      {"LoginSuccess", R"({})", {"Account.LoginSucc()"}},
      {"LoginCancel", R"({"code":1})", {"Account.LoginFail()"}},
      {"PlatformToGameLogout", "anything", {"Account.LogoutSucc()"}},
      {"OnPlatformExit", R"({"showGameExit":1})", {"PlatformSdk.ExitPanel()"}},
      {"OnGetBangDingVal", R"({"msg":"1","token":"tk"})", {"MainPanel.IsShowBangDing(1)", "MainPanel.SetToken(tk)"}},
      {"PlayVideoAdSuccess", "", {"Account.PlayVideoAdSuccess()"}},
      {"PlayVideoError", "x", {"Account.PlayVideoError()"}},
      {"PlayVideoAdClose", "", {"Account.PlayVideoAdClose()"}},
      {"PlayVideoAdShow", "", {"Account.PlayVideoAdShow()"}},
      {"PlayVideoAdShowFail", "", {"Account.PlayVideoAdShowFail()"}},
      {"PlatformAntiExecute", R"({"title":"T","content":"C","modal":1})", {"Account.AntiExecute(T&C&1)"}},
      {"PlatformAntiFail", "", {"Account.AntiFail()"}},
      {"PlatformAntiState", R"({"state":2})", {R"(Account.AntiState({"state":2}))"}},
      {"onPaySuccess", R"({"order":"1"})", {}},
      {"onPayCancel", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.method, c.message), c.calls) << c.method << " " << c.message;
  // The OnPlatformExit row above has showGameExit 1, which opens the panel and must not quit as
  // well.
  EXPECT_FALSE(engine::Application::isQuitRequested());
}

TEST_F(ListenerTest, MalformedMessagesDoNothing) {
  const char* methods[] = {"LoginSuccess",        "LoginCancel",       "OnPlatformExit", "OnGetBangDingVal",
                           "PlatformAntiExecute", "PlatformAntiState", "DoCapture",      "DoScreenCapture"};
  // Nested past the JSON limit counts as not JSON, a deep member included.
  const std::string deep = R"({"uid":)" + qv_test::DeepArray() + R"(,"filePath":"a.jpg","msg":"1","token":"t"})";
  // The array, the string and the number are valid JSON but not objects, so parsing alone would
  // let them through. The deep message holds members that several of the methods read, so only its
  // depth can stop it.
  const std::string messages[] = {"", "not json", "[1,2]", "\"text\"", "42", "{\"unclosed\":", deep};
  engine::ScopedLogCapture log;
  for (const char* m : methods)
    for (const std::string& msg : messages) EXPECT_EQ(Send(m, msg), Calls{}) << m << " " << msg.substr(0, 40);
  // A capture writes at the end of a frame, so without this call the empty directory below would
  // prove nothing about the two capture methods.
  player->RunFrame();
  EXPECT_TRUE(log.texts(engine::LogLevel::Error).empty());
  EXPECT_FALSE(engine::Application::isQuitRequested());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ListenerTest, MemberNestedToTheLimitIsPassedAsItsJson) {
  // The enclosing object takes one level itself, so an array one short of the maximum brings the
  // whole message exactly to the limit.
  const std::string uid = qv_test::DeepArray(engine::kJsonMaxDepth - 1);
  EXPECT_EQ(Send("LoginSuccess", R"({"uid":)" + uid + "}"), Calls{"Account.LoginSucc(uid=" + uid + ")"});
}

// A member of the wrong type counts as missing: showGameExit "1" is a string and neither opens the
// panel nor quits. A partial message has no partial effect either, as msg without token does not
// run IsShowBangDing.
TEST_F(ListenerTest, ObjectsMissingTheirMembersDoNothing) {
  struct Case {
    const char* method;
    const char* message;
  } cases[] = {
      {"OnPlatformExit", R"({})"},
      {"OnPlatformExit", R"({"showGameExit":"1"})"},
      {"OnGetBangDingVal", R"({"msg":"1"})"},
      {"PlatformAntiExecute", R"({"title":"T","content":"C"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.method, c.message), Calls{}) << c.method << " " << c.message;
  EXPECT_FALSE(engine::Application::isQuitRequested());
}

TEST_F(ListenerTest, PlatformExitZeroQuits) {
  EXPECT_EQ(Send("OnPlatformExit", R"({"showGameExit":0})"), Calls{});
  EXPECT_TRUE(engine::Application::isQuitRequested());
}

TEST_F(ListenerTest, InitSuccessSetsTheFlag) {
  Send("SdkInitSuccess", "");
  EXPECT_EQ(QvUtil::isInitSucc, 1);
}

TEST_F(ListenerTest, CaptureWritesAJpegAfterTheFrame) {
  Send("DoCapture", R"({"filePath":"cap.jpg"})");
  EXPECT_FALSE(std::filesystem::exists(dir / "cap.jpg"));  // waits for the frame end
  Send("DoScreenCapture", R"({"filePath":"cap2.jpg"})");
  player->RunFrame();
  for (const char* name : {"cap.jpg", "cap2.jpg"}) {
    std::ifstream f(dir / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GE(bytes.size(), 2u) << name;
    // Every JPEG begins with FF D8. The cast matters where char is signed, because the byte would
    // otherwise read as -1 and never equal 0xFF.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
  }
}

TEST_F(ListenerTest, CaptureRefusesPathsLeavingTheDataDirectory) {
  // A victim beside the persistent data directory, reachable by both an absolute path and "..".
  std::filesystem::path victim = dir.path().parent_path() / (dir.path().filename().string() + "_victim.jpg");
  { std::ofstream(victim) << "keep"; }
  // The third path goes down one level and up two, so it ends beside the directory. The drive
  // prefix and the backslash are refused on every platform, and so are the last two, which name no
  // file inside the directory.
  const std::string escapes[] = {
      victim.string(), "../" + victim.filename().string(), "a/../../x.jpg", "..", "c:x.jpg", "a\\b.jpg", "", "./"};
  engine::ScopedLogCapture log;
  for (const std::string& p : escapes) {
    // Clearing first lets the comparison below require exactly one error, the one for this path.
    log.Clear();
    Send("DoCapture", nlohmann::json{{"filePath", p}}.dump());
    // Gives a wrongly accepted capture its chance to write before the files are checked.
    player->RunFrame();
    EXPECT_EQ(log.texts(engine::LogLevel::Error),
              std::vector<std::string>{"DoCapture: refused the file path '" + p +
                                       "': it leads outside the persistent data directory"})
        << p;
  }
  std::ifstream f(victim);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), {}), "keep");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // The victim lies outside the fixture's directory, so the test removes it itself.
  std::filesystem::remove(victim);
}

TEST_F(ListenerTest, ListenerSurvivesSceneLoads) {
  engine::SceneManager::RegisterScene("Next", [](engine::Scene&) {});
  ASSERT_TRUE(engine::SceneManager::LoadSceneNow("Next"));
  EXPECT_EQ(Send("PlatformAntiFail", ""), Calls{"Account.AntiFail()"});
}

}  // namespace
}  // namespace vunsdk::testing
