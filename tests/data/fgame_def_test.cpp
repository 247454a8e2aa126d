/*
 * Checks how FGameDefine::Parse copies a JSON list of Name and Val items into the static fields of
 * FGameDef. Those fields outlive a test, so the fixture saves them before it and restores them
 * after; without that, the defaults test would depend on the run order. Items apply in list order,
 * so a later one wins and those before a bad number stay in force. A text that is not valid JSON
 * or has no data array changes nothing.
 */
#include "data/fgame_def.h"

#include <gtest/gtest.h>

#include "tests/support/deep_json.h"

namespace {

// The tests change class-level values; each test restores the ones it may touch.
class FGameDefTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Snapshot(); }
  void TearDown() override { Restore(saved_); }

  // Holds the fields these tests write. A test that changes another field has to add it here, in
  // Snapshot and in Restore, or the change leaks into later tests.
  struct Values {
    float friendDis, playerSpeed, passASpeed, shootASpeed, PmidShoot, bDoorDiss, fbDis, WuSpeedcifang;
    int SpaceTimeS;
  };
  static Values Snapshot() {
    // The initialisers are positional and must follow the declaration order in Values. Two swapped
    // floats would still compile and then be restored into each other's fields.
    return {FGameDef::friendDis,   FGameDef::playerSpeed,   FGameDef::passASpeed,
            FGameDef::shootASpeed, FGameDef::PmidShoot,     FGameDef::bDoorDiss,
            FGameDef::fbDis,       FGameDef::WuSpeedcifang, FGameDef::SpaceTimeS};
  }
  static void Restore(const Values& v) {
    FGameDef::friendDis = v.friendDis;
    FGameDef::playerSpeed = v.playerSpeed;
    FGameDef::passASpeed = v.passASpeed;
    FGameDef::shootASpeed = v.shootASpeed;
    FGameDef::PmidShoot = v.PmidShoot;
    FGameDef::bDoorDiss = v.bDoorDiss;
    FGameDef::fbDis = v.fbDis;
    FGameDef::WuSpeedcifang = v.WuSpeedcifang;
    FGameDef::SpaceTimeS = v.SpaceTimeS;
  }
  Values saved_;
};

TEST_F(FGameDefTest, DefaultsBeforeAnyFile) {
  // An empty list sets nothing, so the values seen are the initial ones.
  FGameDefine::Parse(R"({"data":[]})");
  EXPECT_EQ(FGameDef::friendDis, 3.5f);
  EXPECT_EQ(FGameDef::passASpeed, -0.7f);
  EXPECT_EQ(FGameDef::dribblingSpeed, 3.2f);
  EXPECT_EQ(FGameDef::ShoulongF, 350.0f);
  EXPECT_EQ(FGameDef::ZhuAdd, -1.0f);
  EXPECT_EQ(FGameDef::outSpeed, 0.8f);
  EXPECT_EQ(FGameDef::Ppass, 40.0f);
  EXPECT_EQ(FGameDef::SpaceTimeS, 0);
}

TEST_F(FGameDefTest, ItemsSetTheirFields) {
  // Val is text and may carry a sign, outer spaces or an exponent: " 1.5e1 " gives 15 and "+2"
  // gives 2.
  FGameDefine::Parse(R"({"data":[
    {"Name":"playerSpeed","Val":"4.2"},
    {"Name":"bDoorDiss","Val":"12"},
    {"Name":"SpaceTimeS","Val":"-3"},
    {"Name":"WuSpeedcifang","Val":" 1.5e1 "},
    {"Name":"fbDis","Val":"+2"}]})");
  EXPECT_EQ(FGameDef::playerSpeed, 4.2f);
  EXPECT_EQ(FGameDef::bDoorDiss, 12.0f);
  EXPECT_EQ(FGameDef::SpaceTimeS, -3);
  EXPECT_EQ(FGameDef::WuSpeedcifang, 15.0f);
  EXPECT_EQ(FGameDef::fbDis, 2.0f);
}

TEST_F(FGameDefTest, RenamedKeysAndExactMatching) {
  // Three fields are filled from keys that differ from their names: passAddSpeed, shootAddSpeed
  // and midShoot. The first two items use the field names and the third differs from friendDis in
  // case, so all three are ignored without an error.
  FGameDefine::Parse(R"({"data":[
    {"Name":"passASpeed","Val":"9"},
    {"Name":"PmidShoot","Val":"9"},
    {"Name":"FriendDis","Val":"9"},
    {"Name":"shootAddSpeed","Val":"-2.5"},
    {"Name":"midShoot","Val":"60"}]})");
  EXPECT_EQ(FGameDef::passASpeed, -0.7f);
  EXPECT_EQ(FGameDef::friendDis, 3.5f);
  EXPECT_EQ(FGameDef::shootASpeed, -2.5f);
  EXPECT_EQ(FGameDef::PmidShoot, 60.0f);

  FGameDefine::Parse(R"({"data":[{"Name":"passAddSpeed","Val":"-0.25"}]})");
  EXPECT_EQ(FGameDef::passASpeed, -0.25f);
}

TEST_F(FGameDefTest, NonTextValIsZeroAndLaterItemsWin) {
  // A Val that is a JSON number, or absent, sets the field to 0 instead of leaving it alone. The
  // two friendDis items show the later one winning.
  FGameDefine::Parse(R"({"data":[{"Name":"playerSpeed","Val":4.2},{"Name":"friendDis","Val":"1"},
                                 {"Name":"friendDis","Val":"2"},{"Name":"fbDis"}]})");
  EXPECT_EQ(FGameDef::playerSpeed, 0.0f);
  EXPECT_EQ(FGameDef::friendDis, 2.0f);
  EXPECT_EQ(FGameDef::fbDis, 0.0f);
}

TEST_F(FGameDefTest, BadNumbersThrowAndKeepEarlierItems) {
  const char* bad[] = {"abc", "4,2", "", "1.5.2", "12abc"};
  for (const char* val : bad) {
    // Reset on each round, so the 7 found afterwards must come from this round's first item.
    FGameDef::friendDis = 3.5f;
    const std::string text =
        std::string(R"({"data":[{"Name":"friendDis","Val":"7"},{"Name":"playerSpeed","Val":")") + val + R"("}]})";
    EXPECT_THROW(FGameDefine::Parse(text), NumberFormatError) << val;
    EXPECT_EQ(FGameDef::friendDis, 7.0f) << val;
  }
  // Integer fields take no fraction.
  for (const char* key : {"bDoorDiss", "SpaceTimeS"}) {
    // bDoorDiss is stored as a float yet read as an integer, so 12.5 is refused for it too.
    const std::string text = std::string(R"({"data":[{"Name":")") + key + R"(","Val":"12.5"}]})";
    EXPECT_THROW(FGameDefine::Parse(text), NumberFormatError) << key;
  }
  // The value is well formed but beyond a 32-bit int; overflow raises the same error as bad text.
  EXPECT_THROW(FGameDefine::Parse(R"({"data":[{"Name":"SpaceTimeS","Val":"99999999999"}]})"), NumberFormatError);
}

TEST_F(FGameDefTest, BrokenFilesApplyNothing) {
  // The item is complete but the array is not closed. The whole text has to parse before an item
  // is applied.
  EXPECT_THROW(FGameDefine::Parse(R"({"data":[{"Name":"friendDis","Val":"9"})"), nlohmann::json::parse_error);
  EXPECT_THROW(FGameDefine::Parse(R"({"items":[{"Name":"friendDis","Val":"9"}]})"), JsonDataError);
  EXPECT_THROW(FGameDefine::Parse(R"({"data":5})"), JsonDataError);
  EXPECT_THROW(FGameDefine::Parse(R"({"data":[{"Name":"friendDis","Val":"9","x":)" + qv_test::DeepArray() + "}]}"),
               nlohmann::json::parse_error);
  // One check covers the four texts above, as they all try to set friendDis to 9 or hold no items.
  EXPECT_EQ(FGameDef::friendDis, 3.5f);
}

TEST_F(FGameDefTest, ParseKeepsTheLastItem) {
  // An unknown name is skipped together with its Val, so the non-numeric "x" raises nothing, yet
  // the item is still the one left in FGameDefine::parse.
  FGameDefine::Parse(R"({"data":[{"Name":"friendDis","Val":"1"},{"Name":"other","Val":"x"}]})");
  EXPECT_EQ(FGameDefine::parse.GetStringValue("Name"), "other");
}

}  // namespace
