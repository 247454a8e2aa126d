// The black transition: its states through the two script calls, its handles, its frames.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/lua/lua_error.h"
#include "tests/effects/effects_fixture.h"

namespace effectstest {
namespace {

constexpr engine::Color32 kBlack{0, 0, 0, 255};

// Starts each test with a transition in the scene and one frame already run. The scripts name no
// instance: playAnim1 and playAnim2 find the transition themselves.
class Transitions : public UiRootsScene {
 protected:
  void SetUp() override {
    UiRootsScene::SetUp();
    q = Transition();
    Frames(1);
  }
  void Run(const char* code) { lua->DoString(code); }
  // Asks for the object's own switch, not that of its parents, since that is what the transition
  // turns on and off.
  bool Shown() const { return q->gameObject()->activeSelf(); }

  // Not owned: the scene holds the object, so q must not be used once that object is destroyed.
  QiePing* q = nullptr;
};

TEST_F(Transitions, SitsHiddenAndStretchedUnderTheFixedRoot) {
  EXPECT_EQ(q->transform()->parent(), ui->UIFixedRoot.get());
  auto* rt = engine::AsRect(q->transform());
  EXPECT_EQ(rt->anchorMin(), engine::Vector2(0, 0));
  // With the anchors in opposite corners and no size added, the rectangle fills its parent at any
  // screen size.
  EXPECT_EQ(rt->anchorMax(), engine::Vector2(1, 1));
  EXPECT_EQ(rt->sizeDelta(), engine::Vector2(0, 0));
  EXPECT_FALSE(Shown());
  ASSERT_TRUE(q->animator);
  EXPECT_EQ(q->animator->gameObject()->name(), "heiping");
  EXPECT_EQ(QiePing::Instance(), q);
}

TEST_F(Transitions, LiftingWhenNothingIsShownCallsAtOnceAndShowsNothing) {
  Run("QiePing.playAnim2(function() log[#log + 1] = 'lifted' end)");
  // No frame runs between the script and this check, so the handle is called inside playAnim2
  // itself.
  EXPECT_EQ(Calls(), "lifted");
  EXPECT_FALSE(Shown());
  // Sixty frames are a full second, long enough for a late start or a second call to show up.
  Frames(60);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(LiveHandles(), 0) << "released after its call";
}

// At time scale 0 (a paused game) both halves still run, on real time.
TEST_F(Transitions, LiftCalledDuringTheFirstHalfFollowsItThenCallsItsHandle) {
  engine::Time::set_timeScale(0);
  Run("QiePing.playAnim1(function() log[#log + 1] = 'black' end)");
  // About 0.17 s into a first half of 0.5 s, so the lift has to wait its turn.
  Frames(10);
  Run("QiePing.playAnim2(function() log[#log + 1] = 'lifted' end)");
  EXPECT_TRUE(q->play1);
  EXPECT_EQ(Calls(), "");
  Frames(25);  // past 0.5 s
  EXPECT_EQ(Calls(), "black");
  EXPECT_FALSE(q->play1);
  EXPECT_TRUE(q->play2);
  EXPECT_TRUE(q->animator->GetCurrentAnimatorStateInfo(0).IsName("heiping2"));
  EXPECT_TRUE(Shown());
  // Seventy frames in all, about 1.17 s, which covers both halves.
  Frames(35);
  EXPECT_EQ(Calls(), "lifted");
  EXPECT_FALSE(q->play2);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(LiveHandles(), 0);
}

TEST_F(Transitions, AReplacedHandleIsReleasedWithoutItsCall) {
  Run("QiePing.playAnim1(function() log[#log + 1] = 'first' end)");
  Run("QiePing.playAnim1(function() log[#log + 1] = 'second' end)");
  EXPECT_EQ(LiveHandles(), 1) << "the first handle is let go at once";
  Run("QiePing.playAnim2(function() log[#log + 1] = 'up1' end)");
  Run("QiePing.playAnim2(function() log[#log + 1] = 'up2' end)");
  // One handle for each half: a new one replaces the one of its own half and leaves the other's
  // alone.
  EXPECT_EQ(LiveHandles(), 2);
  Frames(90);
  // The calls come in the order of the halves, and neither replaced handle is among them.
  EXPECT_EQ(Calls(), "second;up2");
  EXPECT_EQ(LiveHandles(), 0);
}

// The usual script: the black screen's handle loads the next screen and lifts the transition itself.
TEST_F(Transitions, TheBlackHandleMayLiftTheTransition) {
  // The inner playAnim2 arrives while the first half's handle is still running. A lift request
  // cleared after that call would be lost, and the screen would stay black.
  Run("QiePing.playAnim1(function() log[#log + 1] = 'black'; QiePing.playAnim2(function() log[#log + 1] = 'up' end) end)");
  Frames(35);
  EXPECT_EQ(Calls(), "black");
  Frames(35);
  EXPECT_EQ(Calls(), "up");
  EXPECT_FALSE(Shown());
}

TEST_F(Transitions, StaysAllBlackOverTheUiUntilLifted) {
  GameObject* panel = GameObject::Create("panel", ui->UINormalRoot.get());
  Stretched(panel);
  panel->AddComponent<engine::Image>()->set_color(engine::Color::red());
  Frames(1);
  // Points near the edges, in the corners and in the centre, so a cover that falls short on any
  // side is noticed.
  const int xs[] = {2, kW / 2, kW - 3}, ys[] = {2, kH / 2, kH - 3};
  auto everywhere = [&](const engine::FrameBuffer& fb, engine::Color32 want) {
    for (int x : xs)
      for (int y : ys) EXPECT_EQ(fb.GetPixel(x, y), want) << x << "," << y;
  };
  everywhere(Render(), engine::Color32{255, 0, 0, 255});
  Run("QiePing.playAnim1(function() log[#log + 1] = 'black' end)");
  Frames(15);
  // A quarter of a second into the half-second fade. The bounds are wide, so the test does not
  // depend on the exact shape of the fade.
  engine::Color32 half = Render().GetPixel(kW / 2, kH / 2);
  EXPECT_GT(half.r, 60);
  EXPECT_LT(half.r, 200) << "half way to black";
  Frames(60);  // long past the first half: black and waiting
  EXPECT_EQ(Calls(), "black");
  // play1 stays true after its handle was called: it also stands for black and waiting, not just
  // for a fade in progress.
  EXPECT_TRUE(q->play1);
  EXPECT_FALSE(q->play2);
  everywhere(Render(), kBlack);
  // A lift needs no handle; nil must still bring the screen back.
  Run("QiePing.playAnim2(nil)");
  Frames(35);
  EXPECT_FALSE(Shown());
  everywhere(Render(), engine::Color32{255, 0, 0, 255});
}

TEST_F(Transitions, ScriptCallsWithoutATransitionFailClearly) {
  engine::DestroyImmediate(q->gameObject());
  engine::ScopedLogCapture logs;
  // Caught by hand because the message is checked too. It is searched for, not compared whole,
  // which leaves room for other text around it.
  try {
    lua->DoString("QiePing.playAnim1(function() end)");
    ADD_FAILURE() << "no error";
  } catch (const engine::LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("QiePing.playAnim1: there is no QiePing in the scene"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace effectstest
