/*
 * Checks the adaptor that turns C++ calls into calls on two Java classes, one for platform
 * operations and one for metadata. Init creates the listener object and opens the bridge; before
 * that, or with no Java environment, operations answer fixed defaults. The tests give the fake its
 * answers, call the adaptor and compare both the result and the recorded signature. They also
 * check how Java exceptions travel and that class handles are closed again.
 */
#include "sdk/vun_sdk_imp.h"

#include <functional>

#include "engine/core/game_object.h"
#include "sdk/vun_sdk_listener.h"
#include "tests/sdk/sdk_fixture.h"

namespace vunsdk::testing {
namespace {

using engine::JavaObject;
using engine::JavaValue;
using Trace = std::vector<std::string>;

std::string Static(const std::string& call) { return kSdk + "." + call; }

TEST_F(SdkTest, InitMakesTheListenerAndNamesIt) {
  VunSdkImp::Instance().Init();
  engine::GameObject* go = engine::GameObject::Find("VunSDKListener");
  ASSERT_NE(go, nullptr);
  EXPECT_NE(go->GetComponent<VunSdkListener>(), nullptr);
  // The listener is given to Java by object name, so the name here and that of the created object
  // must stay equal.
  EXPECT_EQ(java->Trace(), Trace{Static(R"(SetListener(String "VunSDKListener") : void)")});
}

TEST_F(SdkTest, BeforeInitTheBridgeIsMissing) {
  EXPECT_EQ(VunSdkImp::Instance().GetChannelName(), "none");
  EXPECT_EQ(VunSdkImp::Instance().GetChannelId(), "0");
  // Java is present in this test, yet the defaults are returned without a call, because only Init
  // opens the bridge.
  EXPECT_TRUE(java->calls().empty());
}

TEST_F(SdkTest, JavaCallTable) {
  InitSdk();
  VunSdkImp& sdk = VunSdkImp::Instance();
  // Answers are set once for the whole table; clearing the calls between rows leaves them in
  // place.
  java->Answer(kSdk, "doSdkLogin", int32_t{1});
  java->Answer(kSdk, "supportSwitchAccount", true);
  java->Answer(kSdk, "getChannelName", std::string("vun_wexa"));
  java->Answer(kSdk, "getChannelId", std::string("77"));
  java->Answer(kSdk, "getUpdateUrl", std::string("http://u/"));
  java->Answer(kSdk, "IsAdult", int32_t{1});
  java->Answer(kSdk, "IsAdapterScreen", true);
  java->Answer(kSdk, "getPhoneIMEI", std::string("imei"));
  struct Case {
    // Wrapping results as text lets one table hold operations of different types. Void ones use
    // the comma operator to yield an empty string, and a bool passes through std::to_string as "1"
    // or "0".
    std::function<std::string()> call;  // the operation's result as text
    std::string result;
    std::string java;
  } cases[] = {
      {[&] { return sdk.InitSdk(), std::string(); }, "", "initThirdSdk() : void"},
      {[&] { return std::to_string(sdk.Login()); }, "1", "doSdkLogin() : int"},
      {[&] { return std::to_string(sdk.SupportSwitchAccount()); }, "1", "supportSwitchAccount() : boolean"},
      {[&] { return sdk.GameToPlatformLogout(), std::string(); }, "", "GameToPlatformLogout() : void"},
      {[&] { return sdk.Pay("id", "gem", "http://cb", 2, 6, "ext"), std::string(); }, "",
       R"(doSdkPay(String "id", String "gem", String "http://cb", int 2, float 6.0, String "ext") : void)"},
      {[&] { return std::to_string(sdk.ExitGame()); }, "1", "ExitGame() : int"},
      {[&] { return sdk.GetChannelName(); }, "vun_wexa", "getChannelName() : String"},
      {[&] { return sdk.GetChannelId(); }, "77", "getChannelId() : String"},
      {[&] { return sdk.GetUpdateUrl(); }, "http://u/", "getUpdateUrl() : String"},
      {[&] { return std::to_string(sdk.GetIsAdult()); }, "1", "IsAdult() : int"},
      {[&] { return sdk.DealMessage(7, "100"), std::string(); }, "", R"(DealMessage(int 7, String "100") : void)"},
      {[&] { return sdk.AnalyzeAction("shushu", "event_startup"), std::string(); }, "",
       R"(AnalyzeAction(String "shushu", String "event_startup") : void)"},
      {[&] { return std::to_string(sdk.AndroidIsLiuHai()); }, "1", "IsAdapterScreen() : boolean"},
      {[&] { return sdk.GetPhoneIMEI(); }, "imei", "getPhoneIMEI() : String"},
      {[&] { return sdk.SetListener("Other"), std::string(); }, "", R"(SetListener(String "Other") : void)"},
  };
  for (const Case& c : cases) {
    java->ClearCalls();
    EXPECT_EQ(c.call(), c.result) << c.java;
    // Compares the whole trace, so an extra Java call fails just like a wrong name, argument type
    // or return type. A changed signature would not be found by the real Java class.
    EXPECT_EQ(java->Trace(), Trace{Static(c.java)});
  }
  // Handles to Java classes are limited resources, so after fifteen operations none may be left
  // open.
  EXPECT_EQ(java->openClassHandles(), 0);
}

TEST_F(SdkTest, LoginIsTrueOnlyForNonZero) {
  InitSdk();
  java->Answer(kSdk, "doSdkLogin", int32_t{0});
  EXPECT_FALSE(VunSdkImp::Instance().Login());
  // A negative result counts as success too: the test is for non-zero, not for 1 or for a positive
  // number.
  java->Answer(kSdk, "doSdkLogin", int32_t{-3});
  EXPECT_TRUE(VunSdkImp::Instance().Login());
}

TEST_F(SdkTest, MetaDataReadsGoThroughTheConfigObject) {
  InitSdk();
  JavaObject meta = java->MakeObject("android.os.Bundle");
  java->Answer(kConfig, "GetMetaData", meta);
  // Answers 1000 for one key and 0 for others, so the result also proves that the key was passed
  // on.
  java->AnswerWith("android.os.Bundle", "getInt", [](const engine::testing::FakeJavaCall& c) -> JavaValue {
    return int32_t{std::get<std::string>(c.args[0]) == "SubChannel" ? 1000 : 0};
  });
  java->Answer("android.os.Bundle", "getString", std::string("v"));
  EXPECT_EQ(VunSdkImp::Instance().GetMetaInt("SubChannel"), 1000);
  EXPECT_EQ(VunSdkImp::Instance().GetMetaString("k"), "v");
  // The metadata object is fetched again for the second read instead of being kept from the first.
  // It is the first object the fake made, hence #1.
  EXPECT_EQ(java->Trace(), (Trace{
                               kConfig + ".GetMetaData() : Object",
                               R"(#1 android.os.Bundle.getInt(String "SubChannel") : int)",
                               kConfig + ".GetMetaData() : Object",
                               R"(#1 android.os.Bundle.getString(String "k") : String)",
                           }));
}

TEST_F(SdkTest, MetaDataWithoutObjectIsEmpty) {
  InitSdk();
  // With no answer set, GetMetaData returns null, and the reads fall back to 0 and an empty
  // string.
  EXPECT_EQ(VunSdkImp::Instance().GetMetaInt("SubChannel"), 0);
  EXPECT_EQ(VunSdkImp::Instance().GetMetaString("k"), "");
  // The two calls are the two GetMetaData lookups; neither getInt nor getString follows.
  EXPECT_EQ(java->calls().size(), 2u);  // no read on a null object
}

TEST_F(SdkTest, MetaDataReadsSwallowJavaExceptionsOthersPropagate) {
  InitSdk();
  // Metadata is optional, so a failure there is treated like a missing value and the caller sees
  // only the default.
  java->Throw(kConfig, "GetMetaData", "java.lang.RuntimeException", "no package");
  EXPECT_EQ(VunSdkImp::Instance().GetMetaInt("SubChannel"), 0);
  EXPECT_EQ(VunSdkImp::Instance().GetMetaString("k"), "");
  java->Throw(kSdk, "getChannelName", "java.lang.IllegalStateException", "sdk not ready");
  java->Throw(kSdk, "doSdkPay", "java.lang.IllegalStateException", "sdk not ready");
  // Platform operations let the exception through, as a failed payment or channel lookup must not
  // pass for an ordinary answer.
  EXPECT_THROW(VunSdkImp::Instance().GetChannelName(), engine::JavaException);
  EXPECT_THROW(VunSdkImp::Instance().Pay("a", "b", "c", 1, 1, "d"), engine::JavaException);
  // Closing has to happen on the exception path too, or each failed call would leak a class
  // handle.
  EXPECT_EQ(java->openClassHandles(), 0);
}

TEST_F(SdkTest, ConvenienceSettersSendDealMessagesInOrder) {
  InitSdk();
  VunSdkImp& sdk = VunSdkImp::Instance();
  // One call fans out into five messages in argument order, with codes 4, 3, 15, 19 and 5.
  sdk.SetRoleInfo("Ann", "r1", "1700", "f", "12");
  sdk.SetAreaInfo("a9", "North");
  sdk.SetRoleJob("mage");
  // Uses code 5 again, the one SetRoleInfo used for its last argument, so 13 follows the 12 sent
  // earlier.
  sdk.SetRoleLevel("13");
  sdk.SetGameCorpName("corp");
  // The value doesn't fit 32 bits, which checks that it stays 64-bit until it is written out as
  // decimal text.
  sdk.SetFightVal(123456789012LL);
  sdk.SetYuan("5");
  sdk.SetGold("900");
  std::vector<std::pair<int, std::string>> sent;
  for (const auto& c : java->calls()) sent.emplace_back(std::get<int32_t>(c.args[0]), std::get<std::string>(c.args[1]));
  EXPECT_EQ(sent, (std::vector<std::pair<int, std::string>>{{4, "Ann"},
                                                            {3, "r1"},
                                                            {15, "1700"},
                                                            {19, "f"},
                                                            {5, "12"},
                                                            {1, "a9"},
                                                            {2, "North"},
                                                            {6, "mage"},
                                                            {5, "13"},
                                                            {9, "corp"},
                                                            {10, "123456789012"},
                                                            {8, "5"},
                                                            {7, "900"}}));
}

TEST_F(SdkTest, WithoutJavaBridgeEveryOperationAnswersItsDefault) {
  // Done before Init, so that the adaptor finds no Java environment and never opens the bridge.
  java.reset();  // desktop: no Java environment
  VunSdkImp& sdk = VunSdkImp::Instance();
  sdk.Init();
  EXPECT_FALSE(sdk.HasInterface());
  // The listener object is made even without Java, so code that looks it up by name works on a
  // desktop.
  EXPECT_NE(engine::GameObject::Find("VunSDKListener"), nullptr);
  EXPECT_FALSE(sdk.Login());
  EXPECT_FALSE(sdk.SupportSwitchAccount());
  // False here but true in the call table above, so callers can tell whether a platform took the
  // exit request.
  EXPECT_FALSE(sdk.ExitGame());
  EXPECT_EQ(sdk.GetChannelName(), "none");
  EXPECT_EQ(sdk.GetChannelId(), "0");
  EXPECT_EQ(sdk.GetUpdateUrl(), QvUtil::DefaultUpdateUrl());
  EXPECT_EQ(sdk.GetMetaString("k"), "");
  EXPECT_EQ(sdk.GetMetaInt("k"), 0);
  EXPECT_EQ(sdk.GetIsAdult(), 0);
  EXPECT_FALSE(sdk.AndroidIsLiuHai());
  EXPECT_EQ(sdk.GetPhoneIMEI(), "");
  // Operations without a result have no default to return, so they must simply do nothing.
  EXPECT_NO_THROW(sdk.Pay("a", "b", "c", 1, 1, "d"));
  EXPECT_NO_THROW(sdk.SetRoleInfo("a", "b", "c", "d", "e"));
}

TEST_F(SdkTest, QvUtilReadsChannelDataThroughTheAdaptor) {
  InitSdk();
  java->Answer(kSdk, "getChannelName", std::string("vun_wexa"));
  java->Answer(kConfig, "GetMetaData", java->MakeObject("android.os.Bundle"));
  java->Answer("android.os.Bundle", "getInt", int32_t{1000});
  java->Answer(kSdk, "getChannelId", std::string(""));
  // The metadata integer 1000 reaches the caller as text.
  EXPECT_EQ(QvUtil::GetSubChannel(), "1000");
  // The channel id is the last thing asked for, after the metadata has been read.
  EXPECT_EQ(java->calls().back().method, "getChannelId");
}

}  // namespace
}  // namespace vunsdk::testing
