// UVAnimation and XarnyMaterial: what they do to their renderer's material copy, and what they leave.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/uv_animation.h"
#include "effects/xarny_material.h"
#include "engine/assets/template.h"
#include "tests/effects/effects_fixture.h"

namespace effectstest {
namespace {

using engine::Color;
using engine::Vector2;

class MaterialAnimators : public RenderedScene {};

// Offsets move by the speed per second and wrap into [-1, 1].
TEST_F(MaterialAnimators, ScrollWrapsPastPlusAndMinusOne) {
  engine::MeshRenderer* r = Quad("mesh", 0, 0, 1, Mat(), true);
  auto* uv = r->gameObject()->AddComponent<UVAnimation>();
  // The fields are set before SetActive(true), so they are in place when the component first runs.
  uv->uvOffsetSpeed = {18, -18};  // 0.3 a frame
  uv->uvDefaultOffset = {0, 0};
  r->gameObject()->SetActive(true);
  // The frame counts add up across the steps. 0.3, then 0.9; one more frame makes 1.2, which falls
  // back by 1 to 0.2; three more make 1.1, which becomes 0.1. Speed y is the negative of x, so the
  // same steps also cover the wrap past -1.
  struct Step {
    int frames;
    float want;
  } steps[] = {{1, 0.3f}, {2, 0.9f}, {1, 0.2f}, {3, 0.1f}};
  for (const Step& s : steps) {
    Frames(s.frames);
    EXPECT_NEAR(uv->m_offset.x, s.want, 1e-4) << "after " << s.frames;
    EXPECT_NEAR(uv->m_offset.y, -s.want, 1e-4);
    EXPECT_EQ(r->sharedMaterial()->mainTextureOffset(), uv->m_offset) << "applied to the material";
  }
}

TEST_F(MaterialAnimators, PauseTimerScrollsOnGameTimeElseOnRealTime) {
  // Game time stands still at scale 0 while real time goes on, so any movement below comes from
  // real time.
  engine::Time::set_timeScale(0);
  struct Case {
    bool pauseTimer;
    bool moves;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    engine::MeshRenderer* r = Quad("mesh", 0, 0, 1, Mat(), true);
    auto* uv = r->gameObject()->AddComponent<UVAnimation>();
    uv->uvOffsetSpeed = {6, 0};
    uv->pauseTimer = c.pauseTimer;
    r->gameObject()->SetActive(true);
    // 6 a second for three frames of 1/60 s is 0.3, well short of the wrap at 1.
    Frames(3);
    EXPECT_NEAR(uv->m_offset.x, c.moves ? 0.3f : 0, 1e-4) << "pauseTimer " << c.pauseTimer;
  }
}

TEST_F(MaterialAnimators, ScrolledTextureShowsOnScreen) {
  // Left texel red, right texel green; half a texture of offset swaps them.
  engine::MeshRenderer* r = Quad("mesh", 0, 0, 1, Mat(Tex(2, 1, {Color::red(), Color::green()})), true);
  auto* uv = r->gameObject()->AddComponent<UVAnimation>();
  uv->uvDefaultOffset = {0.5f, 0};
  r->gameObject()->SetActive(true);
  Frames(1);
  engine::FrameBuffer fb = Render();
  // The quad is 100 pixels wide around x = 200. Pixel 170 is at u = 0.2, and the offset moves it
  // to 0.7, the green texel; pixel 230 goes from 0.8 to 1.3, which repeats to 0.3, the red one.
  EXPECT_EQ(fb.GetPixel(170, 150), (engine::Color32{0, 255, 0, 255}));
  EXPECT_EQ(fb.GetPixel(230, 150), (engine::Color32{255, 0, 0, 255}));
}

TEST_F(MaterialAnimators, TakesACopyAndDestroysOnlyThatCopy) {
  // One asset on two renderers: b gets no animator, so it shows whether a's component changed or
  // destroyed something that others still use.
  auto shared = Mat();
  engine::MeshRenderer* a = Quad("a", -1, 0, 1, shared, true);
  engine::MeshRenderer* b = Quad("b", 1, 0, 1, shared);
  auto* uv = a->gameObject()->AddComponent<UVAnimation>();
  uv->matDefaultColor = Color::red();
  a->gameObject()->SetActive(true);
  Frames(1);
  ASSERT_TRUE(uv->_mat);
  EXPECT_NE(uv->_mat, shared);
  EXPECT_EQ(uv->_mat->GetColor(engine::Material::kTintColor), Color::red());
  EXPECT_FALSE(shared->HasProperty(engine::Material::kTintColor)) << "the asset is left as it was";
  // Held here so that the C++ object outlives the renderer and the component, and can still be
  // asked whether it was destroyed.
  std::shared_ptr<engine::Material> copy = uv->_mat;
  engine::DestroyImmediate(a->gameObject());
  EXPECT_TRUE(copy->IsDestroyed());
  EXPECT_FALSE(shared->IsDestroyed());
  EXPECT_EQ(b->sharedMaterial(), shared);

  // A material the renderer was given as its own is not this component's to destroy.
  engine::MeshRenderer* c = Quad("c", 0, 0, 1, nullptr, true);
  // Given before the component is added, so the renderer already has a material of its own when
  // the animator starts.
  c->set_material(shared);
  c->gameObject()->AddComponent<UVAnimation>();
  c->gameObject()->SetActive(true);
  Frames(1);
  engine::DestroyImmediate(c->gameObject());
  EXPECT_FALSE(shared->IsDestroyed());
}

TEST_F(MaterialAnimators, UvAnimationWithoutARendererSwitchesOff) {
  GameObject* go = GameObject::Create("bare");
  auto* uv = go->AddComponent<UVAnimation>();
  // No frame has run yet, so the switch-off happens within AddComponent.
  EXPECT_FALSE(uv->enabled());
  // The frames and the destruction must also get by without a material, since none was ever taken.
  Frames(2);
  engine::DestroyImmediate(go);
}

TEST_F(MaterialAnimators, XarnyTintFollowsTheCurveOverTheRunningTime) {
  Frames(60);  // the game has run a second before the effect appears
  engine::MeshRenderer* r = Quad("fx", 0, 0, 1, Mat(), true);
  auto* x = r->gameObject()->AddComponent<XarnyMaterial>();
  // Falls from 1 at 0 s to 0 at 2 s, so its value at time t is 1 - t / 2.
  x->alphaCurve = engine::AnimationCurve::Linear(0, 1, 2, 0);
  x->UVTile = {2, 3};
  x->UVSpeed = {6, 0};
  r->gameObject()->SetActive(true);
  Frames(30);
  const float t = engine::Time::time();
  // The clock should be near 1.5 s, where the alpha is 0.5 * 0.25 = 0.125. Counted from the
  // effect's own start it would be 0.5 * 0.75 = 0.375, so the two readings cannot be confused.
  ASSERT_GT(t, 1.4f);
  std::shared_ptr<engine::Material> m = r->sharedMaterial();
  ASSERT_TRUE(r->hasInstanceMaterial());
  Color c = m->GetColor(engine::Material::kTintColor);
  // The curve scales alpha alone; the colour channels keep the default tint of 0.5.
  EXPECT_EQ(c.r, 0.5f);
  EXPECT_NEAR(c.a, 0.5f * (1 - t / 2), 1e-3) << "the curve at " << t << " s, not at the effect's 0.5 s";
  EXPECT_EQ(m->mainTextureScale(), Vector2(2, 3));
  // Unlike UVAnimation's offset, this one is not wrapped at 1. The tolerance allows for one frame
  // more or less.
  EXPECT_NEAR(m->mainTextureOffset().x, 3, 0.15f) << "about 30 frames of 0.1";
}

TEST_F(MaterialAnimators, XarnyFadeShowsOverWhatLiesBehind) {
  auto red = Mat();
  red->set_color(Color::red());
  Quad("behind", 0, 0, 2, red);
  engine::MeshRenderer* r = Quad("fx", 0, 0, 1, Mat(), true);
  // Puts the fading quad over the red one; the blend needs the red drawn first.
  r->sortingOrder = 1;
  auto* x = r->gameObject()->AddComponent<XarnyMaterial>();
  x->alphaCurve = engine::AnimationCurve::Linear(0, 1, 2, 0);
  x->_TintColor = {0.5f, 0.5f, 0.5f, 0.5f};  // drawn at twice the tint: white, opaque at curve 1
  r->gameObject()->SetActive(true);
  Frames(60);
  // Read from the clock because the curve follows the running time; after about 1 s it is near
  // 0.5.
  const float shown = 1 - engine::Time::time() / 2;  // the quad's drawn alpha
  engine::Color32 got = Render().GetPixel(200, 150);
  EXPECT_EQ(got.r, 255);
  // White and red both have full red, so green is the channel that shows the mix: about 128 at
  // alpha 0.5.
  EXPECT_NEAR(got.g, 255 * shown, 3) << "white over red at alpha " << shown;
  Frames(60);  // the curve has reached 0: only the red behind
  EXPECT_EQ(Render().GetPixel(200, 150), (engine::Color32{255, 0, 0, 255}));
}

// A life of 0.5 s is 30 frames. After 25 the object must still be there, and after 40 it must be
// gone; a life of 0 sets no limit.
TEST_F(MaterialAnimators, XarnyLifeEndsTheObjectAndZeroKeepsIt) {
  struct Case {
    float life;
    bool gone;
  } cases[] = {{0.5f, true}, {0, false}};
  for (const Case& c : cases) {
    engine::MeshRenderer* r = Quad("fx", 0, 0, 1, Mat(), true);
    r->gameObject()->AddComponent<XarnyMaterial>()->life = c.life;
    r->gameObject()->SetActive(true);
    // The Ref turns false once the object is destroyed, so the test can ask about it without
    // touching r, which may dangle by then.
    engine::Ref<GameObject> ref(r->gameObject());
    Frames(25);
    EXPECT_TRUE(ref) << c.life;
    Frames(15);
    EXPECT_EQ(!ref, c.gone) << c.life;
  }
}

// XarnyMaterial is given no fields and must show its defaults throughout. UVAnimation is given
// two, and the ones it was not given must keep theirs.
TEST_F(MaterialAnimators, TemplatesGetTheDefaultsAndSetFields) {
  std::string error;
  auto go = engine::BuildTemplate(R"({"name":"fx","components":[{"type":"XarnyMaterial"},
      {"type":"UVAnimation","fields":{"uvOffsetSpeed":[0.5,0],"pauseTimer":true}}]})",
                                  nullptr, error);
  ASSERT_TRUE(go) << error;
  auto* x = go->GetComponent<XarnyMaterial>();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->life, 0);
  EXPECT_EQ(x->_TintColor, Color(0.5f, 0.5f, 0.5f, 0.5f));
  // An ASSERT, because keys[1] is read below and must exist.
  ASSERT_EQ(x->alphaCurve.keys.size(), 2u);
  EXPECT_EQ(x->alphaCurve.Evaluate(0), 1);
  EXPECT_EQ(x->alphaCurve.keys[1].time, 2);
  EXPECT_EQ(x->UVTile, Vector2(1, 1));
  auto* uv = go->GetComponent<UVAnimation>();
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(uv->uvOffsetSpeed, Vector2(0.5f, 0));
  EXPECT_TRUE(uv->pauseTimer);
  EXPECT_EQ(uv->uvDefaultTiling, Vector2(1, 1));
  EXPECT_EQ(uv->matDefaultColor, Color::white());
}

}  // namespace
}  // namespace effectstest
