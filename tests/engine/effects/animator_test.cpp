// Animator states from a template: keyed values at chosen times, normalised time, the end of a
// one-shot state, unscaled mode at time scale 0; and frame animations on an Image.
#include "engine/effects/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/assets/template.h"
#include "engine/assets/texture2d.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/effects/frame_animation.h"
#include "engine/render/scene_renderers.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "tests/engine/effects/effects_scene.h"

namespace engine {
namespace {

using effectstest::EffectsScene;

// "fade": alpha 0 -> 1 over 2 s on the root's CanvasGroup, the child's x 0 -> 10 and its image red
// channel 1 -> 0. "spin": a looping 1 s state turning the root 0 -> 360 about z.
const char* kTemplate = R"({"name": "Fx", "components": [
  {"type": "engine.CanvasGroup"},
  {"type": "engine.Animator", "fields": {"states": [
    {"name": "fade", "length": 2, "curves": [
      {"property": "alpha", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 1}]},
      {"path": "Dot", "property": "localPosition.x", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 10}]},
      {"path": "Dot", "property": "color.r", "keys": [{"time": 0, "value": 1}, {"time": 2, "value": 0}]}]},
    {"name": "spin", "length": 1, "loop": true, "curves": [
      {"property": "localEulerAngles.z", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 360}]}]}]}}],
  "children": [{"name": "Dot", "components": [{"type": "engine.Image"}]}]})";

// Gives each test a fresh instance of the template. The raw pointers refer to parts of that
// instance, so they are good only while the player set up by the base class is alive.
class AnimatorTest : public EffectsScene {
 protected:
  void SetUp() override {
    // Must come first: it registers the component types the template names and creates the player.
    EffectsScene::SetUp();
    std::string error;
    tmpl_ = BuildTemplate(kTemplate, nullptr, error);
    // A fatal failure here keeps the test body from running with null pointers.
    ASSERT_TRUE(tmpl_) << error;
    go_ = Instantiate(tmpl_.get());
    anim_ = go_->GetComponent<Animator>();
    dot_ = go_->transform()->Find("Dot");
    ASSERT_TRUE(anim_ && dot_);
  }
  float Alpha() { return go_->GetComponent<CanvasGroup>()->alpha; }

  std::shared_ptr<GameObject> tmpl_;
  GameObject* go_ = nullptr;
  Animator* anim_ = nullptr;
  Transform* dot_ = nullptr;
};

TEST_F(AnimatorTest, KeyedValuesFollowTheStateAtChosenTimes) {
  player_->RunFrame();  // started
  anim_->Play("fade");
  EXPECT_FLOAT_EQ(Alpha(), 0) << "Play samples at once";
  struct Case {
    double seconds;  // since Play
    float alpha, x, red;
  };
  // At 0.5 s a quarter of the 2 s state has passed, which gives alpha 0.25, x 10 * 0.25 = 2.5 and
  // red 1 - 0.25 = 0.75. The row at 3 s lies past the last keys, where the end values hold.
  const Case cases[] = {{0.5, 0.25f, 2.5f, 0.75f}, {1.0, 0.5f, 5, 0.5f}, {2.0, 1, 10, 0}, {3.0, 1, 10, 0}};
  double done = 0;
  for (const Case& c : cases) {
    // The times in the table count from Play, so only the difference from the previous row is run.
    Seconds(c.seconds - done);
    done = c.seconds;
    EXPECT_NEAR(Alpha(), c.alpha, 1e-5) << c.seconds;
    EXPECT_NEAR(dot_->localPosition().x, c.x, 1e-4) << c.seconds;
    EXPECT_NEAR(dot_->GetComponent<Image>()->color().r, c.red, 1e-5) << c.seconds;
  }
  AnimatorStateInfo info = anim_->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("fade"));
  // 3 s over a length of 2 s is 1.5.
  EXPECT_NEAR(info.normalizedTime, 1.5f, 1e-5) << "keeps growing past the end";
  EXPECT_FLOAT_EQ(info.length, 2);
  EXPECT_EQ(info.nameHash, Animator::StringToHash("fade"));
}

TEST_F(AnimatorTest, OneShotStateReportsItsEndOnceAndLoopingStateWraps) {
  std::vector<std::string> ended;
  anim_->onStateEnd = [&](const std::string& s) { ended.push_back(s); };
  player_->RunFrame();
  anim_->Play("fade");
  // 15 steps of 1/8 s, one step short of the end. The next step lands exactly on 2 s, and the
  // further second shows that the end is not reported again.
  Seconds(1.875);
  EXPECT_TRUE(ended.empty());
  Seconds(0.125);
  Seconds(1);
  EXPECT_EQ(ended, std::vector<std::string>{"fade"});

  anim_->Play("spin");
  Seconds(1.25);
  // After 1.25 s of a 1 s loop the fraction is 0.25, and a quarter of 360 is 90 degrees. The
  // normalised time below keeps the whole loop as well.
  EXPECT_NEAR(go_->transform()->localEulerAngles().z, 90, 1e-2) << "a looping state samples its fraction";
  EXPECT_NEAR(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f, 1e-5);
  EXPECT_EQ(ended.size(), 1u) << "a looping state never ends";
}

TEST_F(AnimatorTest, PlayAtNormalizedTimeAndSpeed) {
  player_->RunFrame();
  anim_->speed = 2;
  // Starts halfway, at 1 s of 2 s. At speed 2 the next 0.25 s advance the state by 0.5 s, a
  // further quarter, so alpha reaches 0.75.
  anim_->Play("fade", 0, 0.5f);
  EXPECT_NEAR(Alpha(), 0.5f, 1e-5);
  Seconds(0.25);
  EXPECT_NEAR(Alpha(), 0.75f, 1e-5);
}

TEST_F(AnimatorTest, UnscaledModeAdvancesAtTimeScaleZeroAndNormalModeDoesNot) {
  player_->RunFrame();
  // The time scale is shared by everything that reads Time, so the test sets it back to 1 at the
  // end.
  Time::set_timeScale(0);
  anim_->Play("fade");
  Seconds(1);
  EXPECT_FLOAT_EQ(Alpha(), 0) << "normal mode follows game time";
  // Changing the mode keeps the running state. The second spent at scale 0 added nothing, so one
  // unscaled second gives 1 / 2 = 0.5.
  anim_->updateMode = AnimatorUpdateMode::UnscaledTime;
  Seconds(1);
  EXPECT_NEAR(Alpha(), 0.5f, 1e-5);
  Time::set_timeScale(1);
}

TEST_F(AnimatorTest, UnknownStateOrLayerIsAnErrorAndKeepsTheCurrentState) {
  player_->RunFrame();
  anim_->Play("fade");
  ScopedLogCapture log;
  anim_->Play("nope");
  // The state exists, so the layer is the only thing wrong here. Each of the two calls logs its
  // own error.
  anim_->Play("spin", 1, 0);
  EXPECT_TRUE(anim_->GetCurrentAnimatorStateInfo(0).IsName("fade"));
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 2u);
  // Asking about a layer that does not exist gives an info with an empty name.
  EXPECT_TRUE(anim_->GetCurrentAnimatorStateInfo(1).name.empty());
}

TEST_F(AnimatorTest, DefaultStatePlaysWhenEnabled) {
  anim_->defaultState = "spin";
  // The object was already enabled when the template was instantiated, before defaultState was
  // set, so it has to be switched off and on. No frame runs in between: enabling alone starts the
  // state.
  go_->SetActive(false);
  go_->SetActive(true);
  EXPECT_TRUE(anim_->GetCurrentAnimatorStateInfo(0).IsName("spin"));
}

// Cuts a one-pixel sprite from column i of the texture, with its pivot in the centre.
std::shared_ptr<Sprite> Frame(const std::shared_ptr<Texture2D>& tex, int i) {
  return Sprite::Create(tex, Rect(static_cast<float>(i), 0, 1, 1), {0.5f, 0.5f});
}

TEST_F(EffectsScene, FrameAnimationStepsSpritesAtItsRateLoopingOrOnce) {
  auto tex = std::make_shared<Texture2D>(4, 1);
  GameObject* go = GameObject::Create("Frames");
  auto* img = go->AddComponent<Image>();
  // The animation is added while the object is inactive, so it is first enabled with its sprites
  // and rate in place, and enabling shows sprite 0 at once.
  go->SetActive(false);
  auto* fa = go->AddComponent<FrameAnimation>();
  for (int i = 0; i < 3; ++i) fa->sprites.push_back(Frame(tex, i));
  fa->frameRate = 4;  // a frame every 2 clock steps
  go->SetActive(true);
  EXPECT_EQ(img->sprite(), fa->sprites[0]);
  player_->RunFrame();  // Start; frame time too
  struct Case {
    double seconds;
    int frame;
  };
  // At 4 frames a second each sprite lasts 0.25 s. The frame run above already counted 0.125 s, so
  // another 0.125 s reaches sprite 1. Two further quarters reach sprite 2 and wrap to sprite 0.
  for (Case c : {Case{0.125, 1}, Case{0.25, 2}, Case{0.25, 0}}) {
    Seconds(c.seconds);
    EXPECT_EQ(fa->frame(), c.frame);
    EXPECT_EQ(img->sprite(), fa->sprites[c.frame]);
  }
  fa->loop = false;
  fa->Play();
  // Three sprites take 0.75 s, so 2 s is well past the end. Without looping the last sprite stays
  // and playing stops.
  Seconds(2);
  EXPECT_EQ(fa->frame(), 2);
  EXPECT_FALSE(fa->isPlaying());
}

TEST_F(EffectsScene, AnimatorsDriveASpriteRendererThroughItsFields) {
  auto tex = std::make_shared<Texture2D>(2, 1);
  GameObject* go = GameObject::Create("Sprite");
  auto* sr = go->AddComponent<SpriteRenderer>();
  auto* anim = go->AddComponent<Animator>();
  // The empty path means the animator's own object, where "alpha" reaches the sprite renderer's
  // colour. Starting at 0.75 on a curve from 1 to 0 gives 0.25 without running a frame.
  anim->states = {{"fade", 1, false, {{"", "alpha", {{0, 1}, {1, 0}}}}}};
  anim->Play("fade", 0, 0.75f);
  EXPECT_NEAR(sr->color.a, 0.25f, 1e-5);
  go->SetActive(false);
  auto* fa = go->AddComponent<FrameAnimation>();
  fa->sprites = {Frame(tex, 0), Frame(tex, 1)};
  go->SetActive(true);
  EXPECT_EQ(sr->sprite, fa->sprites[0]);
}

}  // namespace
}  // namespace engine
