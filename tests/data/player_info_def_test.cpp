/*
 * Checks how PalyerInfoDefine::Parse turns JSON text into records in dic_playerInfos, which are
 * keyed by a card's position in the text and not by its ID. That table is static and shared, so
 * the fixture empties it before and after each test that uses it. The tests parse raw JSON or
 * cards built by Card, then read the records back. The last test stands apart and compares
 * constants of GameDefine and PenaltyDefine.
 */
#include "data/player_info_def.h"

#include <gtest/gtest.h>

#include <string>

#include "data/game_define.h"
#include "tests/support/deep_json.h"

namespace {

class PlayerInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { PalyerInfoDefine::dic_playerInfos.clear(); }
  void TearDown() override { PalyerInfoDefine::dic_playerInfos.clear(); }
};

// Builds the smallest card that Parse accepts: Skills and FiveInfo must be there even when empty.
// extra goes in before the closing brace, so it has to start with its own comma.
std::string Card(int id, const std::string& extra = "") {
  return R"({"ID":)" + std::to_string(id) + R"(,"Skills":[],"FiveInfo":{})" + extra + "}";
}

TEST_F(PlayerInfoTest, CardFieldsSkillsAndDingSort) {
  PalyerInfoDefine::Parse(R"([{"ID":1001,"Level":3,"JieLevel":2,"PosID":4,"QiuYiID":7,"DingSort":3,"DintSort":9,
    "Skills":[101,102],"FiveInfo":{"TOUQIU":60,"GK_SHOUKONGQIU":5,"KOGNQIU":-1}}])");
  const PlayerInfoDef& c = PalyerInfoDefine::dic_playerInfos.at(0);
  EXPECT_EQ(c.CardID, 1001);
  EXPECT_EQ(c.Level, 3);
  EXPECT_EQ(c.JieLevel, 2);
  EXPECT_EQ(c.PosID, 4);
  EXPECT_EQ(c.QiuYiID, 7);
  // DintSort is filled from the key DingSort, so 3 is expected; the 9 under the key DintSort must
  // not get in.
  EXPECT_EQ(c.DintSort, 3);
  EXPECT_EQ(c.Skills, (std::array<int, 10>{101, 102, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(c.FiveInfo.CARD_ATTR_TOUQIU, 60u);
  EXPECT_EQ(c.FiveInfo.CARD_ATTR_GK_SHOUKONGQIU, 5u);
  // Attributes are unsigned 32-bit, so -1 wraps round to 0xFFFFFFFF instead of being refused.
  EXPECT_EQ(c.FiveInfo.CARD_ATTR_KOGNQIU, 0xFFFFFFFFu);
  EXPECT_EQ(c.FiveInfo.CARD_ATTR_YUANSHE, 0u);
}

TEST_F(PlayerInfoTest, EveryAttributeReadsItsOwnKey) {
  const std::pair<const char*, uint32_t CARD_ATTR::*> keys[] = {
      {"TOUQIU", &CARD_ATTR::CARD_ATTR_TOUQIU},
      {"YUANSHE", &CARD_ATTR::CARD_ATTR_YUANSHE},
      {"CHOUSHE", &CARD_ATTR::CARD_ATTR_CHOUSHE},
      {"HUXIANQIU", &CARD_ATTR::CARD_ATTR_HUXIANQIU},
      {"DIANQIU", &CARD_ATTR::CARD_ATTR_DIANQIU},
      {"JIASU", &CARD_ATTR::CARD_ATTR_JIASU},
      {"LINGHUO", &CARD_ATTR::CARD_ATTR_LINGHUO},
      {"FANYING", &CARD_ATTR::CARD_ATTR_FANYING},
      {"BAITUO", &CARD_ATTR::CARD_ATTR_BAITUO},
      {"PANDAI", &CARD_ATTR::CARD_ATTR_PANDAI},
      {"KOGNQIU", &CARD_ATTR::CARD_ATTR_KOGNQIU},
      {"CHANGCHUAN", &CARD_ATTR::CARD_ATTR_CHANGCHUAN},
      {"DUANCHUAN", &CARD_ATTR::CARD_ATTR_DUANCHUAN},
      {"QIANGZHUANG", &CARD_ATTR::CARD_ATTR_QIANGZHUANG},
      {"TANTIAO", &CARD_ATTR::CARD_ATTR_TANTIAO},
      {"QIANGDUAN", &CARD_ATTR::CARD_ATTR_QIANGDUAN},
      {"BAOFALI", &CARD_ATTR::CARD_ATTR_BAOFALI},
      {"DINGREN", &CARD_ATTR::CARD_ATTR_DINGREN},
      {"FANGSHOUZHANWEI", &CARD_ATTR::CARD_ATTR_FANGSHOUZHANWEI},
      {"GK_FANYING", &CARD_ATTR::CARD_ATTR_GK_FANYING},
      {"PUJIU", &CARD_ATTR::CARD_ATTR_PUJIU},
      {"DAJIAOKAIQIU", &CARD_ATTR::CARD_ATTR_DAJIAOKAIQIU},
      {"GK_SHOUKONGQIU", &CARD_ATTR::CARD_ATTR_GK_SHOUKONGQIU},
  };
  JsonNode five = JsonNode::object();
  // Each key gets its own number, from 1 for TOUQIU to 23 for GK_SHOUKONGQIU, so two swapped keys
  // show up. Counting starts at 1 because an attribute that is not read stays 0.
  for (std::size_t i = 0; i < std::size(keys); ++i) five[keys[i].first] = static_cast<int>(i + 1);
  JsonNode card = {{"Skills", JsonNode::array()}, {"FiveInfo", five}};
  PalyerInfoDefine::Parse(JsonNode::array({card}).dump());
  const CARD_ATTR a = PalyerInfoDefine::getFiveInfo(0);
  for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(a.*keys[i].second, i + 1) << keys[i].first;
}

TEST_F(PlayerInfoTest, SecondFileReplacesCoveredPositionsOnly) {
  PalyerInfoDefine::Parse("[" + Card(1) + "," + Card(2) + "," + Card(3) + "]");
  // Position 0 is overwritten by card 10; positions 1 and 2 lie beyond this shorter text and keep
  // cards 2 and 3.
  PalyerInfoDefine::Parse("[" + Card(10) + "]");
  ASSERT_EQ(PalyerInfoDefine::dic_playerInfos.size(), 3u);
  EXPECT_EQ(PalyerInfoDefine::dic_playerInfos.at(0).CardID, 10);
  EXPECT_EQ(PalyerInfoDefine::dic_playerInfos.at(1).CardID, 2);
  EXPECT_EQ(PalyerInfoDefine::dic_playerInfos.at(2).CardID, 3);
}

TEST_F(PlayerInfoTest, TopLevelObjectIsReadMemberByMember) {
  // z stands before a, so card 5 at position 0 shows that members count in text order and are not
  // sorted by name.
  PalyerInfoDefine::Parse(R"({"z":)" + Card(5) + R"(,"a":)" + Card(6) + "}");
  EXPECT_EQ(PalyerInfoDefine::dic_playerInfos.at(0).CardID, 5);
  EXPECT_EQ(PalyerInfoDefine::dic_playerInfos.at(1).CardID, 6);
}

TEST_F(PlayerInfoTest, BrokenCardsThrowAndKeepEarlierRecords) {
  const char* broken[] = {
      R"({"ID":9,"FiveInfo":{}})",                                     // no Skills
      R"({"ID":9,"Skills":[]})",                                       // no FiveInfo
      R"({"ID":9,"Skills":{},"FiveInfo":{}})",                         // Skills not an array
      R"({"ID":9,"Skills":[],"FiveInfo":[]})",                         // FiveInfo not an object
      R"({"ID":9,"Skills":[1,"2"],"FiveInfo":{}})",                    // a skill that is no integer
      R"({"ID":9,"Skills":[1.5],"FiveInfo":{}})",                      // nor a fraction
      R"({"ID":9,"Skills":[1,2,3,4,5,6,7,8,9,10,11],"FiveInfo":{}})",  // more than 10
      R"(7)",                                                          // not a card
  };
  for (const char* card : broken) {
    PalyerInfoDefine::dic_playerInfos.clear();
    // The good card comes first and is stored before the broken one throws, so exactly one record
    // remains and no half-read card is added.
    EXPECT_THROW(PalyerInfoDefine::Parse("[" + Card(1) + "," + card + "]"), JsonDataError) << card;
    ASSERT_EQ(PalyerInfoDefine::dic_playerInfos.size(), 1u) << card;
    EXPECT_EQ(PalyerInfoDefine::dic_playerInfos.at(0).CardID, 1);
  }
  EXPECT_THROW(PalyerInfoDefine::Parse("[" + Card(1)), nlohmann::json::parse_error);
  // This text fails in the parser, before a card is stored. Its card has ID 2, so finding ID 1
  // afterwards shows that the record left by the loop was not touched.
  EXPECT_THROW(PalyerInfoDefine::Parse("[" + Card(2, R"(,"x":)" + qv_test::DeepArray()) + "]"),
               nlohmann::json::parse_error);
  EXPECT_EQ(PalyerInfoDefine::dic_playerInfos.at(0).CardID, 1);
  EXPECT_THROW(PalyerInfoDefine::Parse("42"), JsonDataError);
}

TEST_F(PlayerInfoTest, MissingIntegersAreZeroAndTenSkillsFit) {
  // Numbers in quotes are not converted: ID and TOUQIU read as 0, just as the missing Level does.
  // In Skills, by contrast, a string is an error.
  PalyerInfoDefine::Parse(R"([{"ID":"7","Skills":[1,2,3,4,5,6,7,8,9,10],"FiveInfo":{"TOUQIU":"9"}}])");
  const PlayerInfoDef& c = PalyerInfoDefine::dic_playerInfos.at(0);
  EXPECT_EQ(c.CardID, 0);
  EXPECT_EQ(c.Level, 0);
  EXPECT_EQ(c.Skills[9], 10);
  EXPECT_EQ(c.FiveInfo.CARD_ATTR_TOUQIU, 0u);
}

TEST_F(PlayerInfoTest, FiveInfoOfAMissingPositionIsAnError) {
  EXPECT_THROW(PalyerInfoDefine::getFiveInfo(0), std::out_of_range);
}

// Needs no fixture, as it does not touch the card table.
TEST(GameDefine, ServePointsComeFromThePixelLayout) {
  EXPECT_FLOAT_EQ(GameDefine::servePos1.x, -0.58f);
  EXPECT_FLOAT_EQ(GameDefine::servePos1.y, 0.0f);
  EXPECT_FLOAT_EQ(GameDefine::servePos2.x, 0.04f);
  EXPECT_EQ(PenaltyDefine::cameraPos.z, -100.0f);
}

}  // namespace
