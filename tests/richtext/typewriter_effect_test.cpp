/*
 * Runs the typewriter effect frame by frame on a text label and checks what the label shows and
 * when the script is told of the end. StartEffect stores the words and empties the label, later
 * frames reveal a longer prefix, and reaching the end or calling Stop puts the stored words back
 * and calls WriterEnd. Timing is counted in frames of 1/60 s, so the results don't depend on real
 * time. A last test checks that link clicks reach a script function.
 */
#include "richtext/typewriter_effect.h"

#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf16.h"
#include "richtext/hyperlink_text.h"
#include "richtext/richtext_types.h"
#include "tests/ui/ui_fixture.h"

namespace {

// A label with the effect beside it; CsCall.WriterEnd records "end" with the label's text at the call.
class Typewriter : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    RegisterRichTextTypes();
    go = engine::GameObject::Create("Dialog");
    label = go->AddComponent<engine::Text>();
    // The label is added first because the effect picks it up while being created, as the first
    // test confirms before a frame has run.
    fx = go->AddComponent<TypewriterEffect>();
    SetGlobal("label", label);
    // WriterEnd reads the label at the moment of the call, so the log also proves that the full
    // text was already in place.
    lua->DoString("CsCall = { WriterEnd = function() log[#log + 1] = 'end:' .. label.text end }");
  }
  // Frames until the label shows `n` or more UTF-16 units (bounded).
  int FramesUntilShown(size_t n) {
    for (int f = 1; f <= 1000; ++f) {
      Frames(1);
      if (engine::utf16::FromUtf8(label->text()).size() >= n) return f;
    }
    // The bound of 1000 frames turns an effect that never gets there into a failed check instead
    // of an endless loop.
    return -1;
  }
  engine::GameObject* go = nullptr;
  engine::Text* label = nullptr;
  TypewriterEffect* fx = nullptr;
};

TEST_F(Typewriter, TakesTheWidgetAtCreationAndTypesTenCharactersInAboutTwoSeconds) {
  EXPECT_EQ(fx->myText, label);
  label->set_text("0123456789");
  fx->StartEffect();
  EXPECT_EQ(label->text(), "");
  EXPECT_TRUE(fx->isActive);
  const int frames = FramesUntilShown(10);
  // 0.2 s at 1/60 s a frame: 12 frames a character, the excess dropped.
  EXPECT_NEAR(frames / 60.0, 2.0, 0.1);
  // WriterEnd comes in the same step that shows the last character, with no further interval to
  // wait.
  EXPECT_EQ(Calls(), "end:0123456789");
  EXPECT_FALSE(fx->isActive);
  EXPECT_EQ(fx->currentPos, 0);
  Frames(60);
  EXPECT_EQ(Calls(), "") << "WriterEnd is called once";
}

TEST_F(Typewriter, StopWhileTypingShowsTheWholeTextAndCallsWriterEnd) {
  label->set_text("hello world");
  fx->StartEffect();
  Frames(30);
  // At 12 frames a character, 30 frames give two characters; the third is due at frame 36.
  EXPECT_EQ(label->text(), "he");
  fx->Stop();
  EXPECT_EQ(label->text(), "hello world");
  EXPECT_FALSE(fx->isActive);
  EXPECT_EQ(Calls(), "end:hello world");
}

TEST_F(Typewriter, StopWhileIdleResetsTheLabelToTheLastStoredWords) {
  label->set_text("never started");
  fx->Stop();
  EXPECT_EQ(label->text(), "") << "no words stored before the first start";
  EXPECT_EQ(Calls(), "end:");

  label->set_text("ab");
  fx->StartEffect();
  FramesUntilShown(2);
  // Drops the entry from the natural end, so that the last check sees just the one from Stop.
  Calls();
  label->set_text("changed since");
  fx->Stop();
  // Stop writes back the words stored by StartEffect, so text set on the label after the typing
  // ended is lost.
  EXPECT_EQ(label->text(), "ab");
  EXPECT_EQ(Calls(), "end:ab");
}

TEST_F(Typewriter, EmptyTextFinishesAtTheFirstStep) {
  label->set_text("");
  fx->StartEffect();
  // Even an empty text waits one full interval: frame 11 is still active and frame 12 finishes it.
  Frames(11);
  EXPECT_TRUE(fx->isActive);
  Frames(1);
  EXPECT_FALSE(fx->isActive);
  EXPECT_EQ(label->text(), "");
  EXPECT_EQ(Calls(), "end:");
}

TEST_F(Typewriter, TimeScaleZeroFreezesTheTyping) {
  label->set_text("abc");
  fx->StartEffect();
  engine::Time::set_timeScale(0);
  Frames(120);
  EXPECT_EQ(label->text(), "");
  EXPECT_TRUE(fx->isActive);
  engine::Time::set_timeScale(1);
  // The frozen frames add nothing to the timer, so three characters still take 3 × 12 = 36 frames.
  EXPECT_EQ(FramesUntilShown(3), 36);
}

TEST_F(Typewriter, NeverShowsHalfASurrogatePair) {
  label->set_text("a\U0001F600b");  // units: a, high, low, b
  fx->StartEffect();
  std::vector<std::string> shown;
  for (int f = 0; f < 60 && fx->isActive; ++f) {
    Frames(1);
    // Only changes are recorded, so a step that would cut the emoji in two may repeat the previous
    // text without failing the test.
    if (shown.empty() || shown.back() != label->text()) shown.push_back(label->text());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"", "a", "a\U0001F600", "a\U0001F600b"}));
}

TEST_F(Typewriter, CanBeAddedByNameWithItsIntervalFromTheTemplateField) {
  auto* other = engine::GameObject::Create("Other");
  other->AddComponent<engine::Text>();
  auto* c = dynamic_cast<TypewriterEffect*>(other->AddComponent("TypewriterEffect"));
  ASSERT_NE(c, nullptr);
  // Despite its name the field holds seconds per character: 0.2 means five characters a second.
  EXPECT_FLOAT_EQ(c->charsPerSecond, 0.2f);
}

}  // namespace

namespace {

using HyperlinkClick = uitest::UiFixture;

TEST_F(HyperlinkClick, ForwardsEveryLinkClickToAccountHyperlinkListener) {
  lua->DoString("Account = { HyperlinkListener = function(t) log[#log + 1] = t end }");
  auto* go = engine::GameObject::Create("hyper");
  go->AddComponent<engine::RectTransform>();
  auto* text = go->AddComponent<HyperlinkText>();
  go->AddComponent<HyperlinkTextClick>();
  Frames(1);  // Start adds the listener
  engine::ScopedLogCapture log;
  text->m_OnHrefClick.Invoke("shop");
  text->m_OnHrefClick.Invoke("bag");
  EXPECT_EQ(Calls(), "shop;bag");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "点击了超链接：shop"));
}

}  // namespace
