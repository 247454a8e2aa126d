/*
 * Runs the tween helpers from Lua on a virtual clock and checks the values they put on the target
 * objects, the arguments their completion handles receive, and that script handles are let go. A
 * test starts tweens with a script, steps whole frames with Seconds, then reads the components and
 * the joined log. Since the log is emptied at each read, an expected string covers just the calls
 * since the previous one. Ease 1 behaves as linear in these tests, which is why half the time
 * gives half the way.
 */
#include "ui/tween_helper.h"

#include <gtest/gtest.h>

#include "engine/anim/tween_runner.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"

namespace uitest {
namespace {

using engine::GameObject;

// `rect` (a layout rectangle at (30, 40)), `plain` (no UI component) and `rec(tag)`, a handle that logs
// "<tag>:<name of its first argument or the argument count>".
class TweenHelperTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    rect = GameObject::Create("Rect");
    rt = rect->AddComponent<engine::RectTransform>();
    rt->set_anchoredPosition({30, 40});
    plain = GameObject::Create("Plain");
    SetGlobal("rect", rect);
    SetGlobal("plain", plain);
    lua->DoString(R"(
      function rec(tag)
        return function(...)
          local go = ...
          log[#log + 1] = tag .. ":" .. (go and go.name or select('#', ...))
        end
      end
    )");
  }
  // Seconds at the fixture's 60 frames a second.
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  // Counts the entries of the Lua registry by walking it. The collection comes first so that
  // references held by garbage alone do not count. The walk leaves the stack as it was: each value
  // is popped, and lua_next removes the last key when it ends.
  int RegistrySize() {
    lua->Collect();
    lua_State* L = lua->L();
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) ++n, lua_pop(L, 1);
    return n;
  }

  GameObject* rect = nullptr;
  GameObject* plain = nullptr;
  engine::RectTransform* rt = nullptr;
};

TEST_F(TweenHelperTest, EmptyIsADelayOfUnscaledTimeAlsoAtTimeScaleZero) {
  engine::Time::set_timeScale(0);
  lua->DoString("TweenHelper.Empty(0, 2, rec('done'))");
  // One frame short of the delay, 119 of 120 frames, so the next single frame must be the one that
  // completes it.
  Seconds(2 - 1.0 / 60);
  EXPECT_EQ(Calls(), "");
  Seconds(1.0 / 60);
  EXPECT_EQ(Calls(), "done:0") << "called with no arguments";
}

TEST_F(TweenHelperTest, MoveFromRunsFromTheGivenPositionToWhereItStood) {
  // The last argument, true, makes the given point the start and the current position the end. The
  // start is applied at once, before a frame runs; halfway, x is (100 + 30) / 2 = 65.
  lua->DoString("TweenHelper.Move(rect, Vector2.New(100, 0), 1, 1, rec('moved'), true)");
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 100);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().y, 0);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 65);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 30);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().y, 40);
  EXPECT_EQ(Calls(), "moved:Rect");
}

TEST_F(TweenHelperTest, NumberReportsRisingValuesEndingOnTheFinalOneAndNoCompletion) {
  // The handle must get exactly one argument; another count stores a string, which breaks the
  // comparison below or shows up as the last value.
  lua->DoString(R"(
    values = {}
    TweenHelper.Number(0, 100, 1, function(...)
      values[#values + 1] = select('#', ...) == 1 and ... or 'bad call'
    end)
  )");
  // Twice the duration, so calls made after completion would push the count above one value for
  // each of the 60 frames.
  Seconds(2);
  lua->DoString(R"(
    for i = 2, #values do
      if not (values[i] > values[i - 1]) then log[#log + 1] = 'not rising at ' .. i end
    end
    log[#log + 1] = #values .. ' values, last ' .. values[#values]
  )");
  EXPECT_EQ(Calls(), "60 values, last 100");
}

TEST_F(TweenHelperTest, NumberEaseAppliesTheEase) {
  lua->DoString("last = nil; TweenHelper.NumberEase(0, 10, 1, 5, function(v) last = v end)");  // 5: InQuad
  // InQuad squares the elapsed share: 0.5 * 0.5 * 10 = 2.5, where a linear run would give 5.
  Seconds(0.5);
  lua->DoString("log[#log + 1] = string.format('%.3f', last)");
  EXPECT_EQ(Calls(), "2.500");
}

TEST_F(TweenHelperTest, KillAfterCompletionDoesNothing) {
  lua->DoString("t = TweenHelper.Empty(0, 0.25, rec('done'))");
  Seconds(0.5);
  // Killing a finished tween, or nil, is accepted, and the finished tween still reports itself
  // complete.
  lua->DoString("TweenHelper.Kill(t); TweenHelper.Kill(nil); log[#log + 1] = tostring(t:IsComplete())");
  Seconds(0.5);
  EXPECT_EQ(Calls(), "done:0;true");
}

TEST_F(TweenHelperTest, KillStopsWithoutTheCompletionCall) {
  lua->DoString("t = TweenHelper.Move(rect, Vector2.New(100, 0), 1, 1, rec('moved'), false)");
  Seconds(0.5);
  lua->DoString("TweenHelper.Kill(t); log[#log + 1] = tostring(t:IsActive())");
  Seconds(1);
  EXPECT_EQ(Calls(), "false");
  // Killing leaves the target where it was at that moment: halfway from 30 to 100, neither put
  // back nor moved to the end.
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 65);
}

TEST_F(TweenHelperTest, FadeOnAnImageAndATextFadesOnlyTheImage) {
  auto* both = GameObject::Create("Both");
  both->AddComponent<engine::RectTransform>();
  auto* img = both->AddComponent<engine::Image>();
  auto* text = both->AddComponent<engine::Text>();
  auto* label = GameObject::Create("Label");
  auto* onlyText = label->AddComponent<engine::Text>();
  SetGlobal("both", both);
  SetGlobal("label", label);
  // The second call passes nil as its handle, so completing without one is covered too.
  lua->DoString("TweenHelper.Fade(both, 0, 1, rec('faded')); TweenHelper.Fade(label, 0.5, 1, nil)");
  Seconds(1);
  EXPECT_FLOAT_EQ(img->color().a, 0);
  EXPECT_FLOAT_EQ(text->color().a, 1);
  EXPECT_FLOAT_EQ(onlyText->color().a, 0.5f) << "the text widget when there is no image";
  EXPECT_EQ(Calls(), "faded:Both");
}

TEST_F(TweenHelperTest, ScalesAndTheirHandles) {
  auto* other = GameObject::Create("Other");
  SetGlobal("other", other);
  SetGlobal("otherT", other->transform());
  // The first two handles receive the object, while the one of Scale2 receives nothing, hence the
  // 0 that rec logs for it.
  lua->DoString(R"(
    TweenHelper.Scale(rect, Vector2.New(2, 3), 1, 1, rec('scale'))
    TweenHelper.ScaleXYZ(plain, Vector3.New(4, 5, 6), 1, 1, rec('xyz'))
    TweenHelper.Scale2(otherT, Vector3.New(7, 8, 9), 1, 1, rec('scale2'))
  )");
  Seconds(1);
  EXPECT_FLOAT_EQ(rt->localScale().x, 2);
  EXPECT_FLOAT_EQ(rt->localScale().y, 3);
  EXPECT_FLOAT_EQ(rt->localScale().z, 0) << "Scale sets z to 0";
  EXPECT_FLOAT_EQ(plain->transform()->localScale().z, 6);
  EXPECT_FLOAT_EQ(other->transform()->localScale().y, 8);
  EXPECT_EQ(Calls(), "scale:Rect;xyz:Plain;scale2:0");
}

TEST_F(TweenHelperTest, PathSizeMoveXYZAndMove2) {
  lua->DoString(R"(
    TweenHelper.Path(rect, {Vector3.New(10, 0, 0), Vector3.New(10, 10, 5)}, 1, 1, rec('path'))
    TweenHelper.Size(rect, Vector2.New(50, 60), 1, 1, rec('size'), false)
    TweenHelper.MoveXYZ(plain, Vector3.New(1, 2, 3), 1, 1, rec('xyz'), false)
  )");
  Seconds(1);
  EXPECT_FLOAT_EQ(rt->localPosition().y, 10);
  EXPECT_FLOAT_EQ(rt->localPosition().z, 5);
  EXPECT_FLOAT_EQ(rt->sizeDelta().y, 60);
  EXPECT_FLOAT_EQ(plain->transform()->position().z, 3);
  // Started after the path has ended, because both move the same rectangle. Its handle gets no
  // argument, unlike that of Move.
  lua->DoString("TweenHelper.Move2(rect, Vector2.New(5, 5), 1, 0.5, rec('move2'), false)");
  Seconds(0.5);
  EXPECT_EQ(Calls(), "path:Rect;size:Rect;xyz:Plain;move2:0");
}

TEST_F(TweenHelperTest, TextScramblesWithDigitsChineseTextDoesNot) {
  auto* a = GameObject::Create("A");
  auto* ta = a->AddComponent<engine::Text>();
  auto* b = GameObject::Create("B");
  auto* tb = b->AddComponent<engine::Text>();
  SetGlobal("a", a);
  SetGlobal("b", b);
  lua->DoString(
      "TweenHelper.Text(a, 'abcd', 1, rec('a'), false); TweenHelper.ChineseText(b, '你好世界', 1, rec('b'), false)");
  // With OutQuad a quarter of the time gives 1 - 0.75 * 0.75 = 0.4375 of the way, or 1.75 of 4
  // characters, which shows as 2. The scrambled text already has its full length of 4 here, while
  // the Chinese text grows.
  Seconds(0.25);
  EXPECT_EQ(ta->text().size(), 4u);
  EXPECT_TRUE(ta->text().find_first_not_of("0123456789abcd") == std::string::npos) << ta->text();
  EXPECT_EQ(tb->text(), "你好") << "the default ease, OutQuad, is 0.4375 of the way at a quarter";
  Seconds(0.75);
  EXPECT_EQ(ta->text(), "abcd");
  EXPECT_EQ(tb->text(), "你好世界");
  EXPECT_EQ(Calls(), "a:A;b:B");
}

TEST_F(TweenHelperTest, AMissingComponentIsAnErrorForTheScript) {
  // Each call must raise an error whose text contains the operation's own name. The search is a
  // plain one, since a dot in a Lua pattern would match any character, and the list of names fixes
  // the log order, which pairs would not.
  lua->DoString(R"(
    local calls = {
      Move = function() TweenHelper.Move(plain, Vector2.New(1, 1), 1, 1, nil, false) end,
      Move2 = function() TweenHelper.Move2(plain, Vector2.New(1, 1), 1, 1, nil, false) end,
      Size = function() TweenHelper.Size(plain, Vector2.New(1, 1), 1, 1, nil, false) end,
      Scale = function() TweenHelper.Scale(plain, Vector2.New(1, 1), 1, 1, nil) end,
      Path = function() TweenHelper.Path(plain, {}, 1, 1, nil) end,
      Text = function() TweenHelper.Text(plain, 'x', 1, nil, false) end,
      ChineseText = function() TweenHelper.ChineseText(plain, 'x', 1, nil, false) end,
      Fade = function() TweenHelper.Fade(plain, 0, 1, nil) end,
      MoveXYZ = function() TweenHelper.MoveXYZ(nil, Vector3.New(1, 1, 1), 1, 1, nil, false) end,
    }
    for _, op in ipairs({'Move', 'Move2', 'Size', 'Scale', 'Path', 'Text', 'ChineseText', 'Fade', 'MoveXYZ'}) do
      local ok, err = pcall(calls[op])
      log[#log + 1] = op .. ':' .. tostring(not ok and string.find(tostring(err), 'TweenHelper.' .. op .. ':', 1, true) ~= nil)
    end
  )");
  EXPECT_EQ(Calls(),
            "Move:true;Move2:true;Size:true;Scale:true;Path:true;Text:true;ChineseText:true;Fade:true;MoveXYZ:true");
  // A call that raised must not have left a tween running behind it.
  EXPECT_EQ(engine::TweenRunner::ActiveCount(), 0);
}

TEST_F(TweenHelperTest, DestroyedTargetStopsItsTweenWithoutCallingOrKeepingTheHandle) {
  const int before = LiveHandles();
  lua->DoString("t = TweenHelper.Move(rect, Vector2.New(100, 0), 1, 1, rec('moved'), false)");
  Seconds(0.25);
  // The tween is a quarter done here, so the following second would carry it past its end if it
  // still ran.
  engine::Destroy(rect, 0);
  Seconds(1);
  EXPECT_EQ(Calls(), "");
  lua->DoString("log[#log + 1] = tostring(t:IsActive())");
  EXPECT_EQ(Calls(), "false");
  EXPECT_EQ(LiveHandles(), before);
}

TEST_F(TweenHelperTest, HandlesOfKilledAndFinishedTweensAreReleased) {
  const int handles = LiveHandles();
  const int registry = RegistrySize();
  // Three kinds of tween, 1000 times each: one reference lost per tween would add thousands of
  // entries, far beyond the slack of 4 allowed below.
  lua->DoString(R"(
    for i = 1, 1000 do
      TweenHelper.Kill(TweenHelper.Move(rect, Vector2.New(i, 0), 1, 1, function() end, false))
      TweenHelper.Kill(TweenHelper.Number(0, i, 1, function(v) end))
      TweenHelper.Kill(TweenHelper.Empty(0, 1, function() end))
    end
  )");
  EXPECT_EQ(LiveHandles(), handles);
  EXPECT_LE(RegistrySize(), registry + 4) << "killed tweens keep registry references";
  lua->DoString(
      "TweenHelper.Number(0, 1, 0.5, function(v) end); TweenHelper.NumberEase(0, 1, 0.5, 2, function(v) end)");
  // A running tween holds one live handle for its update function, so two tweens add two.
  EXPECT_EQ(LiveHandles(), handles + 2);
  Seconds(0.5);
  EXPECT_EQ(LiveHandles(), handles) << "the update handle goes when its tween completes";
}

TEST_F(TweenHelperTest, KillAllStopsEveryTweenAndPauseDoesNothing) {
  // No frame passes between starting and killing, so the rectangle stays at x 30 and neither
  // handle runs.
  lua->DoString(R"(
    local h = TweenHelper.New()
    TweenHelper.Empty(0, 1, rec('a'))
    TweenHelper.Move(rect, Vector2.New(100, 0), 1, 1, rec('b'), false)
    h:Pause(rect)
    h:KillAll()
  )");
  Seconds(2);
  EXPECT_EQ(Calls(), "");
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 30);
}

}  // namespace
}  // namespace uitest
