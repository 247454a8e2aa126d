/*
 * Checks typed lookups in JsonParse against one shared document. The getters do not convert: a
 * member of another kind, or a missing one, gives the default, which is "0" for strings and zero
 * or false otherwise. GetJsonData instead throws when the member is not there. KindOf draws the
 * same line between 32-bit, 64-bit and floating numbers that the numeric getters follow.
 */
#include "data/json_parse.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace {

// The numbers are chosen by kind: 5000000000 does not fit 32 bits, and 5.0 is whole but written
// with a fraction, so it counts as a double.
const JsonNode kDoc = JsonNode::parse(R"({"s":"text","t":true,"small":5,"neg":-7,"big":5000000000,
  "dbl":2.5,"whole":5.0,"obj":{"k":1},"arr":[1,2],"nul":null})");

TEST(JsonParse, TypedGettersReturnDefaultsForOtherKinds) {
  const JsonParse p(kDoc);
  struct Case {
    const char* key;
    std::string str;
    bool boolean;
    int i;
    int64_t l;
    double d;
  };
  // Each row lists the answer of all five getters, and at most one differs from its default. For
  // small, GetIntValue gives 5 while GetLongValue and GetDoubleValue give 0.
  const Case cases[] = {
      {"s", "text", false, 0, 0, 0},         {"t", "0", true, 0, 0, 0},
      {"small", "0", false, 5, 0, 0},        {"neg", "0", false, -7, 0, 0},
      {"big", "0", false, 0, 5000000000, 0}, {"dbl", "0", false, 0, 0, 2.5},
      {"whole", "0", false, 0, 0, 5.0},      {"obj", "0", false, 0, 0, 0},
      {"nul", "0", false, 0, 0, 0},          {"missing", "0", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.GetStringValue(c.key), c.str) << c.key;
    EXPECT_EQ(p.GetBoolValue(c.key), c.boolean) << c.key;
    EXPECT_EQ(p.GetIntValue(c.key), c.i) << c.key;
    EXPECT_EQ(p.GetLongValue(c.key), c.l) << c.key;
    EXPECT_EQ(p.GetDoubleValue(c.key), c.d) << c.key;
  }
}

TEST(JsonParse, ObjectsArraysAndMissingMembers) {
  const JsonParse p(kDoc);
  ASSERT_NE(p.GetObjectValue("obj"), nullptr);
  EXPECT_EQ((*p.GetObjectValue("obj"))["k"], 1);
  EXPECT_EQ(p.GetObjectValue("arr"), nullptr);
  // The two getters split the containers: GetJsonParseValue wraps the array and returns null for
  // the object, GetObjectValue does the reverse.
  auto arr = p.GetJsonParseValue("arr");
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(arr->Tostring(), "[1,2]");
  EXPECT_EQ(p.GetJsonParseValue("obj"), nullptr);
  EXPECT_EQ(p.GetJsonData("small"), 5);
  EXPECT_THROW(p.GetJsonData("missing"), JsonDataError);
}

TEST(JsonParse, AbsentValueGivesDefaultsAndNonObjectIsAnError) {
  // Holding no value at all acts like a missing key. Holding a value that is not an object is an
  // error, even for the getters that otherwise fall back to defaults.
  const JsonParse absent;
  EXPECT_EQ(absent.GetStringValue("k"), "0");
  EXPECT_EQ(absent.GetIntValue("k"), 0);
  EXPECT_EQ(absent.Tostring(), "");
  EXPECT_THROW(absent.GetJsonData("k"), JsonDataError);

  const JsonParse array(JsonNode::parse("[1]"));
  EXPECT_THROW(array.GetIntValue("k"), JsonDataError);
  EXPECT_THROW(array.GetStringValue("k"), JsonDataError);
}

TEST(JsonParse, ErrorLogsMissKey) {
  engine::ScopedLogCapture log;
  JsonParse::Error("Skills");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "miss keySkills"));
}

TEST(JsonParse, KindsTellIntegerWidthsApart) {
  // The first four rows sit on both sides of the 32-bit limits. 18446744073709551615 is 2^64 - 1,
  // too large for a signed 64-bit integer, and falls to Double; 1e3 is whole but its exponent
  // makes it Double as well.
  const std::pair<const char*, JsonKind> cases[] = {
      {"2147483647", JsonKind::Int32},
      {"-2147483648", JsonKind::Int32},
      {"2147483648", JsonKind::Int64},
      {"-2147483649", JsonKind::Int64},
      {"1.0", JsonKind::Double},
      {"1e3", JsonKind::Double},
      {"18446744073709551615", JsonKind::Double},
      {"null", JsonKind::Null},
      {"\"5\"", JsonKind::String},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(KindOf(JsonNode::parse(text)), kind) << text;
}

}  // namespace
