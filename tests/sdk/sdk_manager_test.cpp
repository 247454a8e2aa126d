/*
 * Checks the layer that game code calls for payments, role data, analytics, exit and screenshots,
 * by comparing the Java calls and script calls it makes. The fixture initialises the adaptor and
 * clears its calls, so a trace holds just what the test caused. Static operations act at once,
 * while sharing and saving an image spread over frames and need the player to run. Platform and
 * channel name decide whether a request goes to Java, to the script or nowhere.
 */
#include "sdk/sdk_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/sdk/sdk_fixture.h"

namespace vunsdk::testing {
namespace {

using Trace = std::vector<std::string>;

std::string Static(const std::string& call) { return kSdk + "." + call; }
std::string Analyze(const std::string& a, const std::string& p) {
  return Static("AnalyzeAction(String \"" + a + "\", String \"" + p + "\") : void");
}

class ManagerTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    InitSdk();
    // A channel other than none makes the platform paths the default; a test that needs the other
    // branch changes the platform or this answer.
    java->Answer(kSdk, "getChannelName", std::string("vun_wexa"));
  }
  SDKManager* Attach() { return engine::GameObject::Create("GameManager")->AddComponent<SDKManager>(); }
};

TEST_F(ManagerTest, ExitWithChannelNoneOpensTheGamesDialogOnly) {
  SetPlatform(engine::PlatformKind::windows);  // the channel is "none" there
  SDKManager::Exit();
  EXPECT_EQ(TakeScripts(), Trace{"PlatformSdk.ExitPanel()"});
  // Not even the channel name is asked from Java here, so the platform check comes first.
  EXPECT_TRUE(java->calls().empty());
}

TEST_F(ManagerTest, ExitWithAPlatformChannelAsksThePlatform) {
  SDKManager::Exit();
  EXPECT_EQ(TakeScripts(), Trace{});
  // The channel name is fetched before the exit request because it decides who handles the exit.
  EXPECT_EQ(java->Trace(), (Trace{Static("getChannelName() : String"), Static("ExitGame() : int")}));
}

TEST_F(ManagerTest, AnalyticsOrders) {
  struct Case {
    std::function<void()> call;
    Trace java;
  } cases[] = {
      {[] { SDKManager::analyzeLogin("acc", true); }, {Analyze("register", "acc"), Analyze("login", "acc")}},
      {[] { SDKManager::analyzeLogin("acc", false); }, {Analyze("login", "acc")}},
      {[] { SDKManager::analyzePay("o1", "60", false); }, {}},
      {[] { SDKManager::analyzePay("o1", "60", true); }, {Analyze("pay", "60")}},
      {[] { SDKManager::analyzeLevelUp("9", "300"); },
       {Static(R"(DealMessage(int 5, String "9") : void)"), Static(R"(DealMessage(int 7, String "300") : void)"),
        Analyze("levelup", "9")}},
      {[] { SDKManager::analyzeOther("x", "y"); }, {Analyze("x", "y")}},
      {[] { SDKManager::StartUpFunnel("event_start_unpack"); }, {Analyze("shushu", "event_start_unpack")}},
  };
  for (const Case& c : cases) {
    // The fake keeps adding to one list, so it is emptied before a row to compare that row alone.
    java->ClearCalls();
    c.call();
    EXPECT_EQ(java->Trace(), c.java);
  }
}

TEST_F(ManagerTest, WindowsChecksAnswerDefaults) {
  SetPlatform(engine::PlatformKind::windows);
  SDKManager* m = Attach();
  engine::ScopedLogCapture log;
  SDKManager::Commit("Ann|r1|1700|a9|North|f|12|900");
  SDKManager::InitSdk();
  SDKManager::analyzeOther("x", "y");
  // The text form answers empty here rather than "0", which would look like a real number to a
  // caller.
  EXPECT_EQ(m->GetMetaInt("SubChannel"), "");
  EXPECT_EQ(m->GetMetaString("k"), "");
  EXPECT_FALSE(SDKManager::androidIsLiuHai());
  EXPECT_EQ(SDKManager::IsAdult(), 0);
  EXPECT_TRUE(java->calls().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Commit提交的数据:Ann|r1|1700|a9|North|f|12|900"));
  // Unlike analyzeOther above, this one has no platform check, and its call is the first to reach
  // the fake.
  SDKManager::analyzeShuShu("shushu", "event_startup");  // on every platform
  EXPECT_EQ(java->Trace(), Trace{Analyze("shushu", "event_startup")});
}

TEST_F(ManagerTest, CommitSendsRoleAreaThenGold) {
  SDKManager::Commit("Ann|r1|1700|a9|North|f|12|900");
  std::vector<std::pair<int, std::string>> sent;
  // std::get throws when the stored type differs, so this also checks that an int is followed by a
  // string.
  for (const auto& c : java->calls()) sent.emplace_back(std::get<int32_t>(c.args[0]), std::get<std::string>(c.args[1]));
  // The sending order isn't the field order: the sixth and seventh fields, f and 12, go out before
  // the fourth and fifth, a9 and North. The codes are part of what the Java side receives, so they
  // must not be renumbered.
  EXPECT_EQ(sent, (std::vector<std::pair<int, std::string>>{
                      {4, "Ann"}, {3, "r1"}, {15, "1700"}, {19, "f"}, {5, "12"}, {1, "a9"}, {2, "North"}, {7, "900"}}));
}

TEST_F(ManagerTest, PaySendsMoneyAsFloat) {
  engine::ScopedLogCapture log;
  SDKManager::Pay("g1|Gems|http://cb|2|6|ext");
  // The amount is parsed as an integer, 6, and becomes a float only for the Java signature.
  EXPECT_EQ(java->Trace(),
            Trace{Static(
                R"(doSdkPay(String "g1", String "Gems", String "http://cb", int 2, float 6.0, String "ext") : void)")});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Pay数据:g1|Gems|http://cb|2|6|ext"));
}

TEST_F(ManagerTest, BadPayAndCommitDataRaiseAndSendNothing) {
  engine::ScopedLogCapture quiet;
  // In turn: five fields instead of six, a count that isn't a number, a fractional amount, an
  // empty count, an amount too large for 32 bits, and an empty string. The checks must finish
  // before the first Java call, or a bad order would be half sent.
  const char* pays[] = {
      "g1|Gems|http://cb|2|6",    "g1|Gems|http://cb|two|6|ext",         "g1|Gems|http://cb|2|6.5|ext",
      "g1|Gems|http://cb||6|ext", "g1|Gems|http://cb|2|99999999999|ext", ""};
  for (const char* p : pays) EXPECT_THROW(SDKManager::Pay(p), std::invalid_argument) << p;
  // Seven fields where eight are needed; none of the role messages may go out before the count is
  // checked.
  EXPECT_THROW(SDKManager::Commit("Ann|r1|1700|a9|North|f|12"), std::invalid_argument);
  EXPECT_TRUE(java->calls().empty());
}

TEST_F(ManagerTest, MetaIntIsDecimalText) {
  SDKManager* m = Attach();
  java->Answer(kConfig, "GetMetaData", java->MakeObject("android.os.Bundle"));
  java->Answer("android.os.Bundle", "getInt", int32_t{1000});
  // The integer from the metadata bundle is handed on as decimal text, 1000 becoming "1000".
  EXPECT_EQ(m->GetMetaInt("SubChannel"), "1000");
}

TEST_F(ManagerTest, IsAdultAsksOnlyOutsideChannelNone) {
  java->Answer(kSdk, "IsAdult", int32_t{1});
  EXPECT_EQ(SDKManager::IsAdult(), 1);
  // The channel name is remembered after the first read, so without this reset the new answer
  // "none" would not be seen.
  QvUtil::ResetState();
  java->Answer(kSdk, "getChannelName", std::string("none"));
  java->ClearCalls();
  EXPECT_EQ(SDKManager::IsAdult(), 0);
  // Channel none answers 0 by itself; the missing IsAdult call shows that Java was not consulted.
  EXPECT_EQ(java->Trace(), Trace{Static("getChannelName() : String")});
}

TEST_F(ManagerTest, StartLogsAndFocusIsTracked) {
  engine::ScopedLogCapture log;
  SDKManager* m = Attach();
  // Start runs with the first frame, not when the component is added, so the log line needs this
  // frame.
  player->RunFrame();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "SDKManager Start"));
  player->SetFocus(false);
  EXPECT_FALSE(m->isFocus);
  player->SetFocus(true);
  EXPECT_TRUE(m->isFocus);
}

TEST_F(ManagerTest, ShareRunsTheAndroidStepsOnceAndWaitsForFocus) {
  SDKManager* m = Attach();
  java->Answer(engine::kJavaPlayerClass, "currentActivity", java->MakeObject("android.app.Activity"));
  java->Answer("android.provider.MediaStore$Images$Media", "insertImage", std::string("content://img/1"));
  m->Share();
  m->Share();  // ignored while the first runs
  // SaveImage shares the busy flag with Share, so it is ignored too; otherwise two decodes would
  // be counted below.
  m->SaveImage();
  EXPECT_TRUE(m->isProcessing);
  player->SetFocus(false);  // the chooser takes the focus
  player->RunFrames(30);
  // The Java steps are long done after 30 frames, but the task holds isProcessing until the focus
  // returns.
  EXPECT_TRUE(m->isProcessing);
  int decodes = 0, starts = 0;
  for (const auto& c : java->calls()) {
    decodes += c.method == "decodeFile";
    starts += c.method == "startActivity";
  }
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "screenshot.png"));
  // Focus coming back is what ends the task, and it is noticed in the next frame.
  player->SetFocus(true);
  player->RunFrame();
  EXPECT_FALSE(m->isProcessing);
}

TEST_F(ManagerTest, ShareSendsTheChooserSteps) {
  SDKManager* m = Attach();
  // Objects are numbered as the fake makes them, so the activity is #1 and the intent created
  // during sharing is #2.
  engine::JavaObject activity = java->MakeObject("android.app.Activity");  // #1
  java->Answer(engine::kJavaPlayerClass, "currentActivity", activity);
  java->Answer("android.provider.MediaStore$Images$Media", "insertImage", std::string("content://img/1"));
  m->Share();
  // One frame is enough, as the screenshot is captured at its end and the Java steps follow
  // directly.
  player->RunFrame();
  std::string path = (dir / "screenshot.png").string();
  // The order matters: the image is decoded and inserted into the media store before its address
  // can go into the intent. The null arguments are results of calls the test gave no answer for,
  // such as decodeFile and Uri.parse.
  EXPECT_EQ(
      java->Trace(),
      (Trace{
          "android.graphics.BitmapFactory.decodeFile(String \"" + path + "\") : Object",
          std::string(engine::kJavaPlayerClass) + ".currentActivity : Object",
          "#1 android.app.Activity.getContentResolver() : Object",
          R"(android.provider.MediaStore$Images$Media.insertImage(null, null, String "screenshot.png", String "") : String)",
          R"(android.net.Uri.parse(String "content://img/1") : Object)",
          "android.content.Intent.<init>() : Object",
          R"(#2 android.content.Intent.setAction(String "android.intent.action.SEND") : Object)",
          R"(#2 android.content.Intent.setType(String "image/*") : Object)",
          R"(#2 android.content.Intent.putExtra(String "android.intent.extra.STREAM", null) : Object)",
          R"(#2 android.content.Intent.putExtra(String "android.intent.extra.TEXT", String "") : Object)",
          R"(android.content.Intent.createChooser(Object #2, String "Share to") : Object)",
          "#1 android.app.Activity.startActivity(null) : void",
      }));
}

TEST_F(ManagerTest, SaveImageOnlyDecodesAndDesktopSkipsJava) {
  SDKManager* m = Attach();
  m->SaveImage();
  player->RunFrames(2);  // captured at the frame end, focus seen the frame after
  // A single call means that saving stops after the decode, with no activity lookup or intent.
  EXPECT_EQ(java->calls().size(), 1u);
  EXPECT_EQ(java->calls()[0].method, "decodeFile");
  EXPECT_FALSE(m->isProcessing);
  // With the Java environment gone, Share must still run to its end and release the flag.
  java.reset();  // desktop
  m->Share();
  player->RunFrames(2);
  EXPECT_FALSE(m->isProcessing);
  EXPECT_TRUE(std::filesystem::exists(dir / "screenshot.png"));
}

TEST_F(ManagerTest, AJavaFailureDuringShareStillEndsTheTask) {
  SDKManager* m = Attach();
  // Fails the very first Java step, the worst case for cleaning up, since nothing later in the
  // task runs.
  java->Throw("android.graphics.BitmapFactory", "decodeFile", "java.lang.OutOfMemoryError", "bitmap");
  engine::ScopedLogCapture log;
  m->Share();
  player->RunFrames(2);
  // If the flag stayed set after the exception, later shares and saves would be ignored for good.
  EXPECT_FALSE(m->isProcessing);
  EXPECT_EQ(log.Count("java.lang.OutOfMemoryError"), 1);
  m->Share();  // a later share is not locked out
  EXPECT_TRUE(m->isProcessing);
}

TEST_F(ManagerTest, GameManagerCreationInitsThenSendsStartup) {
  // Undoes the fixture's initialisation, so that the calls below come from OnGameManagerCreated
  // itself.
  VunSdkImp::Instance().Reset();
  engine::GameObject::Find("VunSDKListener")->SetActive(false);
  java->ClearCalls();
  SDKManager::OnGameManagerCreated();
  // The listener is registered first: before initialisation the adaptor has no bridge, and the
  // startup event would not reach Java.
  EXPECT_EQ(java->Trace(),
            (Trace{Static(R"(SetListener(String "VunSDKListener") : void)"), Analyze("shushu", "event_startup")}));
}

}  // namespace
}  // namespace vunsdk::testing
