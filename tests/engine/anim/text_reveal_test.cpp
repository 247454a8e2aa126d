/*
 * Checks text that comes out character by character. TextReveal::TextAt gives the string for a
 * number of revealed characters without a clock, so tags, wide characters and scrambling are
 * tested there; TweenText then drives a label over time.
 */
#include "engine/anim/text_reveal.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/ui/text.h"
#include "tests/engine/anim/tween_fixture.h"

namespace engine::animtest {
namespace {

using TextRevealing = TweenScene;

TEST_F(TextRevealing, RichTagsStayWholeAndCharactersComeOutOneByOne) {
  auto* label = Box("label", 0, 0, 100, 20)->AddComponent<Text>();
  // revealed counts visible characters, not bytes or tags: the first text has four. Known tags are
  // present from 0 on and stay paired, so the label never gets an opening tag without its end.
  struct Case {
    const char* text;
    bool rich;
    int revealed;
    const char* want;
  } cases[] = {
      {"a<color=red>bc</color>d", true, 0, "<color=red></color>"},
      {"a<color=red>bc</color>d", true, 2, "a<color=red>b</color>"},
      {"a<color=red>bc</color>d", true, 3, "a<color=red>bc</color>"},
      {"a<color=red>bc</color>d", true, 4, "a<color=red>bc</color>d"},
      {"a<b>c", false, 2, "a<"},    // without rich text a tag is ordinary characters
      {"x<nope>y", true, 2, "x<"},  // not a tag the widget knows: ordinary characters
      {"你好世界", true, 2, "你好"},
      {"a\xF0\x9F\x98\x80"
       "b",
       true, 2, "a\xF0\x9F\x98\x80"},  // a surrogate pair is one character
  };
  for (const Case& c : cases) {
    TextReveal r(*label, c.text, 1, c.rich, ScrambleMode::None);
    EXPECT_EQ(r.TextAt(c.revealed), c.want) << c.text << " at " << c.revealed;
  }
}

TEST_F(TextRevealing, ScrambleShowsADigitForEachHiddenCharacterInsideTheTags) {
  auto* label = Box("label", 0, 0, 100, 20)->AddComponent<Text>();
  TextReveal r(*label, "ab<b>cd</b>", 1, true, ScrambleMode::Digits);
  EXPECT_EQ(r.characterCount(), 4);
  // One character is shown and three are hidden, each as some digit, so a pattern is matched
  // instead of a fixed string.
  EXPECT_TRUE(std::regex_match(r.TextAt(1), std::regex("a[0-9]<b>[0-9][0-9]</b>"))) << r.TextAt(1);
  EXPECT_EQ(r.TextAt(4), "ab<b>cd</b>");
}

TEST_F(TextRevealing, TweenWritesTheWidgetAndEndsOnTheWholeText) {
  auto* label = Box("label", 0, 0, 100, 20)->AddComponent<Text>();
  auto t = TweenText(*label, "abcd", 1, true, ScrambleMode::None);
  // Linear makes half the time two of the four characters; OutQuad would be at 0.75 and show
  // three.
  t->SetEase(Ease::Linear);
  // Four steps of 1/8 s, which add up exactly, so the tween stands precisely at its middle.
  Seconds(0.5);
  EXPECT_EQ(label->text(), "ab");
  Seconds(0.5);
  EXPECT_EQ(label->text(), "abcd");
  EXPECT_TRUE(t->IsComplete());
}

}  // namespace
}  // namespace engine::animtest
