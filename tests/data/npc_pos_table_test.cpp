/*
 * Checks the text form of the NPC placement table in both directions. A row is a name, four slots
 * of three whole numbers and a blank last field; a scale is stored times 10000 and a coordinate
 * plus 1000, both rounded down. Formatting is all or nothing, while parsing keeps the rows before
 * the first bad one and returns false. NpcPosDic keeps insertion order, which the tests rely on
 * when they compare rows and names.
 */
#include "data/npc_pos_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Puts one placement in all four slots, so the expected row is one slot text repeated four times.
NpcPlacements Same(NpcPlacement p) { return {p, p, p, p}; }

TEST(NpcPosTable, RowsRoundDownTheDecimalValuesAndReadBack) {
  struct Case {
    NpcPlacement in;
    const char* slot;   // the slot's three numbers as written
    NpcPlacement back;  // what reading the line gives
  };
  // A placement is x, y, scale but the line has scale, x, y. For 12.7, -3.2, 0.85 the scale is
  // 8500, x is 12 + 1000 = 1012, and y rounds down to -4, giving 996. Rounding toward zero would
  // give 997.
  const Case cases[] = {
      {{12.7f, -3.2f, 0.85f}, "8500,1012,996,", {12, -4, 0.85f}},
      // Floats below their decimal value (0.57f is 0.569999...) still give the decimal's digits.
      {{0.57f, 1.1f, 0.57f}, "5700,1000,1001,", {0, 1, 0.57f}},
      {{0, 0, 1}, "10000,1000,1000,", {0, 0, 1}},
      {{-0.5f, -1000, 1.23456f}, "12345,999,0,", {-1, -1000, 1.2345f}},
      {{-2, 2.9999f, 0.00001f}, "0,998,1002,", {-2, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    auto row = npc_table::FormatRow("Lihua", Same(c.in));
    ASSERT_TRUE(row);
    const std::string s = c.slot;
    EXPECT_EQ(*row, "Lihua," + s + s + s + s + " ");
    NpcPosDic dic;
    ASSERT_TRUE(npc_table::Parse(std::string(npc_table::kHeader) + "\n" + *row + "\n", dic));
    ASSERT_NE(dic.Find("Lihua"), nullptr);
    // The comparison is with the rounded placement, since the fractions of x and y and the scale
    // digits past the fourth are lost in the text.
    EXPECT_EQ(*dic.Find("Lihua"), Same(c.back));
  }
}

TEST(NpcPosTable, SlotsKeepTheirColumnsAndTheHeaderComesFirst) {
  NpcPosDic dic;
  // Twelve different values make a swapped column visible, and adding B before A would expose
  // sorted output.
  dic["B"] = {NpcPlacement{1, 2, 0.1f}, NpcPlacement{3, 4, 0.2f}, NpcPlacement{5, 6, 0.3f}, NpcPlacement{7, 8, 0.4f}};
  dic["A"] = Same({0, 0, 1});
  EXPECT_EQ(*npc_table::Format(dic),
            "Name,CityScale,CityX,CityY,ShangCiScale,ShangCiX,ShangCiY,NeiTangScale,NeiTangX,NeiTangY,ZongTangScale,"
            "ZongTangX,ZongTangY,Desc\n"
            "B,1000,1001,1002,2000,1003,1004,3000,1005,1006,4000,1007,1008, \n"
            "A,10000,1000,1000,10000,1000,1000,10000,1000,1000,10000,1000,1000, \n");
  EXPECT_EQ(*npc_table::Format({}), std::string(npc_table::kHeader) + "\n");
}

TEST(NpcPosTable, ValuesThatCannotBeWrittenFailTheWholeTable) {
  const float bad[] = {std::numeric_limits<float>::infinity(), std::nanf(""), 1e20f};
  // 1e20 is finite but beyond even a 64-bit integer, so it fails like infinity and NaN.
  for (float v : bad) {
    NpcPosDic dic;
    // A is writable on its own; one bad coordinate in B must still leave no table at all.
    dic["A"] = Same({0, 0, 1});
    dic["B"] = Same({0, v, 1});
    EXPECT_FALSE(npc_table::Format(dic)) << v;
  }
}

TEST(NpcPosTable, ReadingStopsAtTheFirstBadRowAndKeepsTheRowsBefore) {
  const std::string head = std::string(npc_table::kHeader) + "\n";
  const std::string a = "A,10000,1000,1000,10000,1000,1000,10000,1000,1000,10000,1000,1000, \n";
  const std::string c = "C,10000,1000,1000,10000,1000,1000,10000,1000,1000,10000,1000,1000, \n";
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::vector<std::string> names;
  };
  // Thirteen fields are enough, a name and 12 numbers, so the description may be absent; a row
  // with 11 numbers is refused. A repeated name also ends the reading: in that case A and C stay,
  // the second A fails and D is not reached.
  const Case cases[] = {
      {"header only", head, true, {}},
      {"empty file", "", true, {}},
      {"no Desc column: 13 fields", head + "B,1,2,3,4,5,6,7,8,9,10,11,12", true, {"B"}},
      {"CRLF lines and a byte-order mark", "\xEF\xBB\xBF" + head + "A,1,2,3,4,5,6,7,8,9,10,11,12, \r\n", true, {"A"}},
      {"decimal fields", head + "B,8500.5,1012.25,996,1,2,3,4,5,6,7,8,9, \n", true, {"B"}},
      {"a name twice", head + a + c + a + "D,1,2,3,4,5,6,7,8,9,10,11,12, \n", false, {"A", "C"}},
      {"a non-number", head + a + "B,1,2,x,4,5,6,7,8,9,10,11,12, \n" + c, false, {"A"}},
      {"an empty number", head + a + "B,1,2,,4,5,6,7,8,9,10,11,12, \n", false, {"A"}},
      {"12 fields", head + a + "B,1,2,3,4,5,6,7,8,9,10,11\n" + c, false, {"A"}},
      {"a blank line", head + a + "\n" + c, false, {"A"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    NpcPosDic dic;
    EXPECT_EQ(npc_table::Parse(k.text, dic), k.ok);
    std::vector<std::string> names;
    for (const auto& [name, p] : dic) names.push_back(name);
    // The names are compared after failures too, because the rows read so far must remain in the
    // dictionary.
    EXPECT_EQ(names, k.names);
  }
}

}  // namespace
