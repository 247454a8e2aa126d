/*
 * Checks the guard that measures how deeply JSON text is nested before the parser sees it, the
 * parse functions built on that guard, and the shortened rendering of a value for messages. The
 * depth check works on raw text and gives the offset of the first bracket beyond the limit, or
 * npos. The parse functions turn that into a discarded value with a flag, or into a parse_error
 * that names the source.
 */
#include "engine/io/json_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/deep_json.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;
using qv_test::DeepArray;

constexpr std::size_t npos = std::string_view::npos;

TEST(JsonDepthOverflow, CountsBracketsOutsideStrings) {
  const std::string atLimit = DeepArray(kJsonMaxDepth);
  const std::string overLimit = DeepArray(kJsonMaxDepth + 1);
  // 2000 siblings, yet never more than three levels open at once: the outer array, the inner one
  // and the object.
  const std::string manyShallow = [] {
    std::string s = "[";
    for (int i = 0; i < 2000; ++i) s += "[{}],";
    return s + "0]";
  }();
  // Offsets count from zero, so the first bracket past the limit in a plain run is at
  // kJsonMaxDepth. In the escaped backslash case six characters come before the run and the outer
  // array already uses one level, which gives 6 + kJsonMaxDepth - 1. Closers without an opener
  // must not push the count below zero, or they would hide the overflow after them.
  const struct {
    const char* what;
    std::string text;
    std::size_t at;
  } cases[] = {
      {"empty", "", npos},
      {"at the limit", atLimit, npos},
      {"one past the limit", overLimit, kJsonMaxDepth},
      {"objects count as arrays do", "{\"a\":" + DeepArray(kJsonMaxDepth - 1) + "}", npos},
      {"brackets in strings", "[\"" + std::string(1000, '[') + "\"]", npos},
      {"escaped quote keeps the string open", "[\"\\\"" + std::string(1000, '{') + "\"]", npos},
      {"escaped backslash closes it", "[\"\\\\\"," + DeepArray(kJsonMaxDepth) + "]", kJsonMaxDepth + 5},
      {"siblings do not add up", manyShallow, npos},
      {"stray closers do not lower the count", std::string(600, ']') + overLimit, 600 + kJsonMaxDepth},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonDepthOverflow(c.text), c.at) << c.what;
}

// The fuzzer's input: a deep member beside a normal one overflowed the stack inside parse().
TEST(ParseJsonLimited, RefusesDeepTextBeforeParsing) {
  const std::string text = "{\"x\":" + DeepArray() + ",\"y\":1}";
  bool tooDeep = false;
  EXPECT_TRUE(ParseJsonLimited(text, tooDeep).is_discarded());
  EXPECT_TRUE(tooDeep);
  // This text is never closed and so is broken as well, but the depth is what gets reported.
  EXPECT_TRUE(ParseJsonLimited<nlohmann::json>(std::string(qv_test::kDeepLevels, '['), tooDeep).is_discarded());
  EXPECT_TRUE(tooDeep);

  try {
    ParseJsonLimitedOrThrow(text, "player file");
    FAIL() << "no exception";
  } catch (const nlohmann::json::parse_error& e) {
    EXPECT_NE(std::string(e.what()).find("player file: JSON nested deeper than 512 levels"), std::string::npos)
        << e.what();
  }
}

TEST(ParseJsonLimited, ValidAndBrokenTextAsBefore) {
  // Starts out true to show that a successful parse clears the flag.
  bool tooDeep = true;
  const Json ok = ParseJsonLimited(DeepArray(kJsonMaxDepth, "\"[\""), tooDeep);
  EXPECT_FALSE(tooDeep);
  ASSERT_FALSE(ok.is_discarded());
  EXPECT_EQ(ok.dump(), DeepArray(kJsonMaxDepth, "\"[\""));
  // The key order "b", "a" has to survive, so the result may not be sorted.
  EXPECT_EQ(ParseJsonLimitedOrThrow(R"({"b":1,"a":2})", "x").dump(), R"({"b":1,"a":2})");

  EXPECT_TRUE(ParseJsonLimited("{broken", tooDeep).is_discarded());
  // The flag lets callers tell broken text from text that is too deep, as both come back
  // discarded.
  EXPECT_FALSE(tooDeep);
  EXPECT_THROW(ParseJsonLimitedOrThrow("[1", "x"), nlohmann::json::parse_error);
  // The parser reports a number beyond the double range as out_of_range; callers expect parse_error.
  bool deep = true;
  EXPECT_TRUE(ParseJsonLimited("[1e999]", deep).is_discarded());
  EXPECT_FALSE(deep);
  try {
    ParseJsonLimitedOrThrow(R"({"n":-1e999})", "tuning file");
    FAIL() << "no exception";
  } catch (const nlohmann::json::parse_error& e) {
    EXPECT_NE(std::string(e.what()).find("tuning file: "), std::string::npos) << e.what();
  }
}

TEST(JsonExcerpt, ShortValuesReadAsTheirJson) {
  for (const char* text : {R"(1)", R"("a\"b")", R"([])", R"({})", R"({"$object":"a/b","n":[1,2.5,null,true]})"}) {
    EXPECT_EQ(JsonExcerpt(Json::parse(text)), Json::parse(text).dump()) << text;
  }
}

TEST(JsonExcerpt, LongValuesAreCutOnACharacterBoundary) {
  Json list = Json::array();
  for (int i = 0; i < 1000; ++i) list.push_back("中文");
  // In the compact form each element with its comma takes 9 bytes, so the fifth string opens at
  // offset 37 and its first character fills 38 to 40. A plain cut at 40 bytes would split that
  // character. The 43 allowed below is the limit plus the dots.
  const std::string cut = JsonExcerpt(list, 40);
  EXPECT_LE(cut.size(), 43u);
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_NO_THROW((void)Json(cut).dump());  // strict UTF-8 check
}

// A tree built in code is not bound by the parser's limit; the excerpt must still not recurse.
TEST(JsonExcerpt, DeepTreeBuiltInCode) {
  Json deep = 1;
  for (std::size_t i = 0; i < qv_test::kDeepLevels; ++i) {
    Json outer = Json::array();
    // Each level is moved into the next; copying would duplicate the whole tree on each round.
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  EXPECT_EQ(JsonExcerpt(deep, 10), "[[[[[[[[[[...");
  // With ample room for length, the depth limit takes over: the dots replace what lies deeper, and
  // the open brackets are still closed.
  EXPECT_EQ(JsonExcerpt(deep, 100000), std::string(kJsonMaxDepth, '[') + "..." + std::string(kJsonMaxDepth, ']'));
}

}  // namespace
}  // namespace engine
