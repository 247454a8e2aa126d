/*
 * Checks a regex wrapper over UTF-16 text through its match list and its replacement. Texts are
 * UTF-16 literals or converted from UTF-8, and the tests read back unit offsets, group values and
 * the rewritten string. The remaining cases cover a group that took no part, a lone surrogate and
 * a pattern that runs out of its match limit.
 */
#include "richtext/rich_regex.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/utf16.h"

namespace {

using engine::utf16::FromUtf8;
using engine::utf16::ToUtf8;

TEST(RichRegex, OffsetsAreUtf16CharacterIndices) {
  RichRegex re("<b>(.+?)</b>");
  // "笑" is one unit, the emoji two: the tag starts at unit 3.
  const std::u16string t = FromUtf8("笑\U0001F600<b>x</b><b>yy</b>");
  auto ms = re.Matches(t);
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0].index(), 3);
  // Group 1 begins after the three units of the opening tag, so 3 + 3 = 6; counting code points
  // would give 5.
  EXPECT_EQ(ms[0].groups[1].index, 6);
  EXPECT_EQ(ToUtf8(ms[1].Value(t, 1)), "yy");
}

TEST(RichRegex, DotMatchesALineBreakOnlyInSingleline) {
  const std::u16string t = u"<a>1\n2</a>";
  EXPECT_TRUE(RichRegex("<a>(.*?)</a>").Matches(t).empty());
  auto ms = RichRegex("<a>(.*?)</a>", RichRegex::Options::Singleline).Matches(t);
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(ms[0].Value(t, 1), u"1\n2");
}

TEST(RichRegex, OptionalGroupThatDidNotTakePartIsUnset) {
  RichRegex re("x(y)?z");
  auto ms = re.Matches(u"xz");
  ASSERT_EQ(ms.size(), 1u);
  // The unset group keeps its slot in the list, so index 1 stays valid and Value reads it as empty
  // text.
  EXPECT_FALSE(ms[0].groups[1].success());
  EXPECT_EQ(ms[0].Value(u"xz", 1), u"");
}

TEST(RichRegex, ReplaceExpandsGroupsAndKeepsTheRest) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* replacement;
    const char* want;
  } cases[] = {
      {"\\[quad (.*?)\\](\\[-\\])", "a[quad n=1][-]b[quad m][-]", "<quad $1/>", "a<quad n=1/>b<quad m/>"},
      {"(\\d)(\\d)", "12 34", "$2$1", "21 43"},
      {"x", "axb", "$$", "a$b"},
      {"x", "none", "y", "none"},
      {"(a)", "a", "$9", ""},  // a group the pattern lacks expands to nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RichRegex(c.pattern).Replace(std::string_view(c.text), std::string_view(c.replacement)), c.want)
        << c.pattern << " on " << c.text;
  }
}

TEST(RichRegex, LoneSurrogateInTheTextStillMatches) {
  std::u16string t = u"a";
  // A high surrogate with no partner still counts as one unit, which puts the tag at 2.
  t.push_back(char16_t(0xD800));
  t += u"<b>";
  auto ms = RichRegex("<b>").Matches(t);
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(ms[0].index(), 2);
}

TEST(RichRegex, ExhaustedMatchLimitIsNoMatchLoggedOnce) {
  RichRegex re("(a|aa)+b", RichRegex::Options::Default, 1000);
  engine::ScopedLogCapture log;
  // The "b" after the run defeats the quick required-character check, so backtracking really runs.
  const std::u16string t = std::u16string(40, u'a') + u"cb";
  EXPECT_TRUE(re.Matches(t).empty());
  EXPECT_TRUE(re.Matches(t).empty());
  // Both runs hit the limit, but the same regex object reports it a single time.
  EXPECT_EQ(log.Count("match limit"), 1);
  EXPECT_EQ(re.Matches(u"aab").size(), 1u) << "a text within the limit still matches";
}

}  // namespace
