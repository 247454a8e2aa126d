/*
 * Drives tweens through a player on a virtual clock and compares the animated value, the state
 * flags and the callback counts after a known stretch of time. The tests usually start a tween,
 * call Seconds to run frames, then check; one second is eight frames of 0.125 s unless a test
 * changes the step. The first group covers the life of a tween: completion, kills, destroyed
 * targets and the runner letting go of its reference. The second covers the values written, from
 * rounded ints to rendered pixels. Both group names are aliases of one fixture class, so they
 * differ only in the suite name that gtest reports.
 */
#include <gtest/gtest.h>

#include "engine/anim/path_tween.h"
#include "engine/anim/tween_runner.h"
#include "engine/anim/tweens.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_runtime.h"
#include "tests/engine/anim/tween_fixture.h"

namespace engine::animtest {
namespace {

using Lifecycle = TweenScene;

TEST_F(Lifecycle, RunsPartWayThenCompletesOnceExactlyAtTheEnd) {
  RectTransform* rt = Rt(Box("panel", 0, 0, 10, 10));
  auto t = TweenAnchoredPosition(*rt, {100, 0}, 1);
  t->SetEase(Ease::Linear);
  Probe p;
  Watch(*t, p);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 50);
  EXPECT_TRUE(t->IsActive());
  EXPECT_EQ(p.completions, 0);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 100);
  EXPECT_TRUE(t->IsComplete());
  EXPECT_FALSE(t->IsActive());
  Seconds(1);
  EXPECT_EQ(p.completions, 1);
  EXPECT_EQ(p.updates, 8) << "one step per frame, the last one included";
  EXPECT_TRUE(p.held.expired()) << "callbacks released after completion while the handle is kept";
}

// 1/60 has no exact binary form, so sixty steps need not add up to exactly 1. The tween must still
// finish on frame 60 and not need a 61st.
TEST_F(Lifecycle, SixtyFramesOfASixtiethCompleteOnTheSixtiethFrame) {
  // The cast is unchecked and relies on the fixture having built its player with a VirtualClock.
  static_cast<VirtualClock&>(player_->clock()).set_step(1.0 / 60);
  float v = 0;
  auto t = TweenFloat([&] { return v; }, [&](float x) { v = x; }, 1, 1);
  player_->RunFrames(60);
  EXPECT_TRUE(t->IsComplete());
  EXPECT_FLOAT_EQ(v, 1);
}

// From swaps the direction: the given 100 becomes the start and the old 30 the end. Half way that
// is 100 + (30 - 100) * 0.5 = 65.
TEST_F(Lifecycle, FromJumpsToTheGivenValueAndReturnsToWhereItStood) {
  RectTransform* rt = Rt(Box("panel", 30, 0, 40, 10));
  auto t = TweenAnchoredPosition(*rt, {100, 0}, 1);
  t->SetEase(Ease::Linear);
  t->From();
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 100) << "at the given value before the first frame";
  Seconds(0.5);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 65);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 30);
}

// With linear ease from 0 to 1 over one second, the value equals the tween's own elapsed time.
// Scale 0.5 therefore gives 0.5 when scaled, while the unscaled cases reach 1 whatever the scale.
TEST_F(Lifecycle, ScaledTimeStopsAtTimeScaleZeroUnscaledRunsOn) {
  struct Case {
    bool unscaled;
    float timeScale;
    float wantAfterOneSecond;
  } cases[] = {{false, 1, 1}, {false, 0, 0}, {false, 0.5f, 0.5f}, {true, 0, 1}, {true, 0.5f, 1}};
  for (const Case& c : cases) {
    Time::set_timeScale(c.timeScale);
    float v = 0;
    auto t = TweenFloat([&] { return v; }, [&](float x) { v = x; }, 1, 1);
    t->SetEase(Ease::Linear).SetUnscaled(c.unscaled);
    Seconds(1);
    EXPECT_FLOAT_EQ(v, c.wantAfterOneSecond) << "unscaled " << c.unscaled << ", time scale " << c.timeScale;
    // At scale 0 or 0.5 the tween is still running here, and its lambdas refer to this iteration's
    // v. It has to stop before v goes out of scope.
    t->Kill();
  }
}

// The target goes away a quarter of the way in, by a deferred destroy, an immediate one, or
// through its parent. In each case the tween ends up inactive without counting as complete, and
// lets its callbacks go.
TEST_F(Lifecycle, DestroyedTargetStopsWithoutCompletionAndIsNeverTouchedAgain) {
  struct Case {
    const char* name;
    bool immediate, destroyParent;
  } cases[] = {{"Destroy", false, false}, {"DestroyImmediate", true, false}, {"parent destroyed", false, true}};
  for (const Case& c : cases) {
    GameObject* parent = Box("parent", 0, 0, 100, 100);
    GameObject* go = Box("moving", 0, 0, 10, 10, parent->transform());
    auto t = TweenAnchoredPosition(*Rt(go), {100, 0}, 1);
    Probe p;
    Watch(*t, p);
    Seconds(0.25);
    Object* victim = c.destroyParent ? static_cast<Object*>(parent) : go;
    c.immediate ? DestroyImmediate(victim) : Destroy(victim, 0);
    // Taken right after the destroy call. A deferred destroy may let one more step through, which
    // is why the check allows updates + 1.
    const int updates = p.updates;
    Seconds(2);
    EXPECT_FALSE(t->IsActive()) << c.name;
    EXPECT_FALSE(t->IsComplete()) << c.name;
    EXPECT_EQ(p.completions, 0) << c.name;
    EXPECT_LE(p.updates, updates + 1) << c.name << ": at most the step of the frame the deferred destroy ran";
    EXPECT_TRUE(p.held.expired()) << c.name;
    // In the last case the parent was itself the victim, so only the other two still have one to
    // remove.
    if (!c.destroyParent) DestroyImmediate(parent);
  }
}

// The callbacks must be gone as soon as Kill returns, so p.held is checked before another frame
// runs.
TEST_F(Lifecycle, KillStopsWithoutCompletingAndReleasesCallbacks) {
  float v = 0;
  auto t = TweenFloat([&] { return v; }, [&](float x) { v = x; }, 1, 1);
  Probe p;
  Watch(*t, p);
  Seconds(0.5);
  const float at = v;
  t->Kill();
  EXPECT_TRUE(p.held.expired());
  Seconds(1);
  EXPECT_FLOAT_EQ(v, at) << "stays where it stood";
  EXPECT_EQ(p.completions, 0);
  EXPECT_FALSE(t->IsActive());
  EXPECT_FALSE(t->IsComplete());
}

// 0.25 s takes two frames, so the tween has finished before Kill is called. A late Kill must not
// turn a completed tween into a killed one or fire the callback again.
TEST_F(Lifecycle, KillAfterCompletionDoesNothing) {
  float v = 0;
  auto t = TweenFloat([&] { return v; }, [&](float x) { v = x; }, 1, 0.25f);
  Probe p;
  Watch(*t, p);
  Seconds(0.5);
  t->Kill();
  EXPECT_TRUE(t->IsComplete());
  EXPECT_EQ(p.completions, 1);
  EXPECT_FLOAT_EQ(v, 1);
}

TEST_F(Lifecycle, KillFromItsOwnUpdateStopsAfterThatStep) {
  float v = 0;
  auto t = TweenFloat([&] { return v; }, [&](float x) { v = x; }, 1, 1);
  int completions = 0, updates = 0;
  Tween* self = t.get();
  t->OnComplete([&] { ++completions; });
  // Kill runs inside the callback it is meant to release. The closure owns a heap object through
  // keep, so it has real state to destroy if it were released while still executing.
  t->OnUpdate([&, keep = std::make_shared<int>(0)] {
    ++updates;
    self->Kill();
  });
  Seconds(2);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(completions, 0);
}

// Two ways a callback can change the set of tweens while the runner is stepping it: by adding one
// and by killing them all.
TEST_F(Lifecycle, CallbacksMayStartTweensAndKillAll) {
  float a = 0, b = 0;
  std::shared_ptr<ValueTween<float>> second;
  auto first = TweenFloat([&] { return a; }, [&](float x) { a = x; }, 1, 0.25f);
  first->OnComplete([&] { second = TweenFloat([&] { return b; }, [&](float x) { b = x; }, 1, 0.25f); });
  Seconds(0.25);
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(b, 0) << "a tween started by a callback takes its first step next frame";
  // The second tween has had no step yet, so its two frames of 0.125 s both fall into this quarter
  // second.
  Seconds(0.25);
  EXPECT_TRUE(second->IsComplete());

  // KillAll is called from an update in the first frame, long before the one-second tweens could
  // end, so other must never report completion.
  int completions = 0;
  auto killer = TweenFloat([] { return 0.0f; }, [](float) {}, 1, 1);
  auto other = TweenFloat([] { return 0.0f; }, [](float) {}, 1, 1);
  other->OnComplete([&] { ++completions; });
  killer->OnUpdate([] { TweenRunner::KillAll(); });
  Seconds(2);
  EXPECT_FALSE(other->IsActive());
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(TweenRunner::ActiveCount(), 0);
}

// The runner keeps its reference only while a tween runs, however the tween stopped.
ValueTweenPtr<float> Idle() {
  // Ten seconds is far longer than these tests run, so such a tween stops only when it is killed.
  return TweenFloat([] { return 0.0f; }, [](float) {}, 1, 10);
}

// The weak pointer shows whether anyone still owns the tween. With t reset, only the runner could,
// and it gets one frame to let go.
TEST_F(Lifecycle, TheRunnerDropsATweenKilledBetweenFrames) {
  auto t = Idle();
  std::weak_ptr<Tween> seen = t;
  Seconds(0.125);
  t->Kill();
  t.reset();
  Seconds(0.125);
  EXPECT_TRUE(seen.expired());
}

// The victim is started first and so takes its step before the killer's callback stops it. The
// runner has to notice the kill in that same frame, although the victim's own turn is over.
TEST_F(Lifecycle, TheRunnerDropsATweenKilledAfterItsStepByALaterTweensCallback) {
  auto victim = Idle();
  std::weak_ptr<Tween> seen = victim;
  auto killer = Idle();
  killer->OnUpdate([&] {
    if (auto v = seen.lock()) v->Kill();
  });
  victim.reset();
  Seconds(0.125);
  EXPECT_TRUE(seen.expired());
  // The callback refers to the local seen, so the killer must not outlive this test in the runner.
  killer->Kill();
}

// The new tween is killed before it ever takes a step, so dropping it cannot depend on its being
// stepped.
TEST_F(Lifecycle, TheRunnerDropsATweenStartedAndKilledWithinOneFrame) {
  std::weak_ptr<Tween> seen;
  auto starter = Idle();
  starter->OnUpdate([&] {
    if (!seen.expired()) return;
    auto fresh = Idle();
    seen = fresh;
    fresh->Kill();
  });
  Seconds(0.125);
  EXPECT_TRUE(seen.expired());
  starter->Kill();
}

// The handle t outlives the player, so the tween object still exists and can be asked for its
// state after the shutdown.
TEST_F(Lifecycle, PlayerShutdownKillsItsTweens) {
  Probe p;
  auto t = TweenFloat([] { return 0.0f; }, [](float) {}, 1, 10);
  Watch(*t, p);
  player_.reset();
  EXPECT_FALSE(t->IsActive());
  EXPECT_TRUE(p.held.expired());
  EXPECT_EQ(TweenRunner::ActiveCount(), 0);
}

using Values = TweenScene;

TEST_F(Values, IntRoundsAndEndsOnTheEndValue) {
  int v = 0;
  std::vector<int> seen;
  auto t = TweenInt([&] { return v; }, [&](int x) { v = x, seen.push_back(x); }, 10, 1);
  t->SetEase(Ease::Linear);
  Seconds(1);
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 4, 5, 6, 8, 9, 10})) << "1.25 -> 1, 2.5 -> 3 (half away from zero)";
}

// The returned handles are dropped at once, so the runner's reference alone keeps these tweens
// going. Half way, scale y is between 1 and 3 at 2, and world z between 1 and -1 at 0.
TEST_F(Values, ScaleAlphaAndWorldPosition) {
  GameObject* go = Box("img", 0, 0, 10, 10);
  auto* img = go->AddComponent<Image>();
  img->set_color(Color(1, 0, 0, 1));
  TweenAlpha(*img, 0, 1)->SetEase(Ease::Linear);
  TweenLocalScale(*go->transform(), {2, 3, 0}, 1)->SetEase(Ease::Linear);
  Transform* world = GameObject::Create("scene object")->transform();
  world->set_position({1, 1, 1});
  TweenPosition(*world, {3, 5, -1}, 1)->SetEase(Ease::Linear);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(img->color().a, 0.5f);
  EXPECT_FLOAT_EQ(img->color().r, 1) << "only alpha changes";
  EXPECT_FLOAT_EQ(go->transform()->localScale().y, 2);
  EXPECT_FLOAT_EQ(world->position().z, 0);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(go->transform()->localScale().z, 0);
  EXPECT_FLOAT_EQ(world->position().y, 5);
}

TEST_F(Values, PathRunsAtConstantSpeedThroughEveryPointIn3D) {
  Transform* t = GameObject::Create("walker")->transform();
  // Segments of length 10, 10 and 20: constant speed puts a quarter of the time at the first point.
  auto path = TweenLocalPath(*t, {{10, 0, 0}, {10, 10, 0}, {10, 10, 20}}, 4);
  path->SetEase(Ease::Linear);
  EXPECT_FLOAT_EQ(path->length(), 40);
  // The seconds are waits between checks, not absolute times. The fourth check comes at 3 s, after
  // 30 of the 40 units: 10 + 10 + 10 into the last segment, hence z = 10.
  struct Step {
    double seconds;
    Vector3 want;
  } steps[] = {{0.5, {5, 0, 0}}, {0.5, {10, 0, 0}}, {0.5, {10, 5, 0}}, {1.5, {10, 10, 10}}, {1, {10, 10, 20}}};
  for (const Step& s : steps) {
    Seconds(s.seconds);
    Vector3 p = t->localPosition();
    EXPECT_NEAR(p.x, s.want.x, 1e-4f);
    EXPECT_NEAR(p.y, s.want.y, 1e-4f);
    EXPECT_NEAR(p.z, s.want.z, 1e-4f);
  }
  EXPECT_TRUE(path->IsComplete());
}

// The three probes lie 100 pixels apart and the panel is 40 wide, so only one of them can be red
// at a time. Pixels it does not cover read as opaque black.
TEST_F(Values, AMidSlideFrameShowsThePanelPartWay) {
  GameObject* go = Box("panel", 0, 100, 40, 140);
  go->AddComponent<Image>()->set_color(Color::red());
  TweenAnchoredPosition(*Rt(go), {200, 100}, 1)->SetEase(Ease::Linear);
  Seconds(0.5);
  FrameBuffer fb;
  UIRuntime::RenderFrame(fb);
  EXPECT_EQ(fb.GetPixel(20, 120), (Color32{0, 0, 0, 255})) << "left its start";
  EXPECT_EQ(fb.GetPixel(120, 120), (Color32{255, 0, 0, 255})) << "half way: x in [100, 140]";
  EXPECT_EQ(fb.GetPixel(220, 120), (Color32{0, 0, 0, 255})) << "not at its end yet";
}

}  // namespace
}  // namespace engine::animtest
