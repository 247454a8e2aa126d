/*
 * Renders small scenes to a frame buffer and checks single pixels, covering cameras, sprites,
 * meshes, materials, draw order, image effects and the triangle rasteriser. Tests on the
 * SceneRender fixture place objects in front of one orthographic camera and draw a whole frame,
 * canvases included, through UIRuntime. The remaining tests call Blit, the render texture pool,
 * DrawList or DrawTriangle directly. Sorting layers and the pool of temporary targets are static
 * state shared between tests, so they are reset or emptied around the tests that depend on them.
 */
#include <gtest/gtest.h>

#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/image_effect.h"
#include "engine/render/rasterizer.h"
#include "engine/render/render_types.h"
#include "engine/render/scene_renderers.h"
#include "engine/ui/ui_runtime.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine {
namespace {

using uitest::UiScene;

// The channels go through std::to_string because streaming an 8-bit value would print a character
// instead of a number.
std::string Str(Color32 c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

// A texture whose texels are given row by row from the bottom.
std::shared_ptr<Texture2D> Tex(int w, int h, std::vector<Color> texels, FilterMode f = FilterMode::Point) {
  auto t = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32, false);
  // Index i maps to column i % w and row i / w, so in a 2 × 2 texture the third colour is the top
  // left. The list must hold at least w * h colours; its length is not checked. Point filtering is
  // the default so that tests can compare exact colours.
  for (int i = 0; i < w * h; ++i) t->SetPixel(i % w, i / w, texels[static_cast<size_t>(i)]);
  t->filterMode = f;
  return t;
}

// The 400 × 300 screen through an orthographic camera of 100 pixels per unit, origin at (200, 150).
class SceneRender : public UiScene {
 protected:
  void SetUp() override {
    // The base fixture goes first because the camera's object is created in the world it prepares.
    // Sorting layers are reset here and again in TearDown, as layers added by one test would
    // otherwise remain for the next.
    UiScene::SetUp();
    SortingLayer::Reset();
    camGo_ = GameObject::Create("cam");
    cam_ = camGo_->AddComponent<Camera>();
    cam_->orthographic = true;
    // This is half the view's height: 3 units over 300 pixels gives 100 pixels per unit.
    cam_->orthographicSize = 1.5f;
    camGo_->transform()->set_position({0, 0, -10});
  }
  void TearDown() override {
    SortingLayer::Reset();
    UiScene::TearDown();
  }
  // A sprite renderer of `size` units square centred at (x, y).
  SpriteRenderer* Square(const char* name, float x, float y, float size, std::shared_ptr<Texture2D> tex) {
    auto* go = GameObject::Create(name);
    go->transform()->set_position({x, y, 0});
    auto* r = go->AddComponent<SpriteRenderer>();
    // The last argument is pixels per unit. A texture 2 texels wide shown at size 1 gets 2 pixels
    // per unit and so spans 1 unit. The height uses the same ratio, so the result is square only
    // for a square texture. The pivot of (0.5, 0.5) centres it on the object.
    r->sprite = Sprite::Create(tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())},
                               {0.5f, 0.5f}, tex->width() / size);
    return r;
  }
  SpriteRenderer* Solid(const char* name, float x, float y, float size, Color c) {
    // A single white texel leaves the renderer's colour unchanged when the two are multiplied.
    SpriteRenderer* r = Square(name, x, y, size, Tex(1, 1, {Color::white()}));
    r->color = c;
    return r;
  }
  FrameBuffer Render() {
    FrameBuffer fb;
    UIRuntime::RenderFrame(fb);
    return fb;
  }

  GameObject* camGo_ = nullptr;
  Camera* cam_ = nullptr;
};

const Color kRed = Color::red(), kGreen = Color::green(), kBlue = Color::blue(), kWhite = Color::white();
constexpr Color32 kR{255, 0, 0, 255}, kG{0, 255, 0, 255}, kB{0, 0, 255, 255}, kWh{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

TEST_F(SceneRender, SpriteLandsWhereTheOrthographicCameraPutsItAndFlips) {
  // Texels: bottom row red, green; top row blue, white.
  auto tex = Tex(2, 2, {kRed, kGreen, kBlue, kWhite});
  SpriteRenderer* r = Square("s", 0, 0, 1, tex);  // pixels 150..250 × 100..200
  struct Case {
    bool flipX, flipY;
    // Flipping in x swaps red with green and blue with white, so the bottom left turns green and
    // the top left white. Flipping in y swaps the rows, bringing blue to the bottom left.
    Color32 bottomLeft, bottomRight, topLeft;
  } cases[] = {{false, false, kR, kG, kB}, {true, false, kG, kR, kWh}, {false, true, kB, kWh, kR}};
  for (const Case& c : cases) {
    r->flipX = c.flipX, r->flipY = c.flipY;
    FrameBuffer fb = Render();
    SCOPED_TRACE(std::to_string(c.flipX) + std::to_string(c.flipY));
    EXPECT_EQ(fb.GetPixel(160, 110), c.bottomLeft) << Str(fb.GetPixel(160, 110));
    EXPECT_EQ(fb.GetPixel(240, 110), c.bottomRight);
    EXPECT_EQ(fb.GetPixel(160, 190), c.topLeft);
    EXPECT_EQ(fb.GetPixel(149, 150), kBlack) << "left of the sprite";
    EXPECT_EQ(fb.GetPixel(150, 150).a, 255) << "first column inside";
    EXPECT_EQ(fb.GetPixel(250, 150), kBlack) << "right edge excluded";
  }
}

TEST_F(SceneRender, CullingMaskAndDisabledCamerasDrawNothing) {
  SpriteRenderer* r = Solid("s", 0, 0, 1, kRed);
  r->gameObject()->set_layer(8);
  cam_->cullingMask = ~(1 << 8);
  EXPECT_EQ(Render().GetPixel(200, 150), kBlack);
  // Seeing the sprite under the opposite mask shows that the black pixel before it came from the
  // mask and not from a sprite that was never visible.
  cam_->cullingMask = 1 << 8;
  EXPECT_EQ(Render().GetPixel(200, 150), kR);
  cam_->set_enabled(false);
  EXPECT_EQ(Render().GetPixel(200, 150), kBlack);
}

TEST_F(SceneRender, PerspectiveShrinksWithDistance) {
  cam_->orthographic = false;
  cam_->fieldOfView = 90;  // half height = distance: 150 px over z units
  // With the camera at the origin, the mesh's z is its distance.
  camGo_->transform()->set_position({0, 0, 0});
  auto* go = GameObject::Create("mesh");
  go->AddComponent<MeshFilter>()->mesh = Mesh::Quad();
  auto* mr = go->AddComponent<MeshRenderer>();
  auto mat = std::make_shared<Material>("Unlit/Color");
  mat->set_color(kGreen);
  mr->set_sharedMaterial(mat);
  // 1 unit at distance 2 spans 75 px; at 4, 37.5 px: a pixel 30 px from the centre is in, then out.
  go->transform()->set_position({0, 0, 2});
  FrameBuffer near = Render();
  EXPECT_EQ(near.GetPixel(230, 150), kG);
  EXPECT_EQ(near.GetPixel(240, 150), kBlack);
  go->transform()->set_position({0, 0, 4});
  FrameBuffer far = Render();
  EXPECT_EQ(far.GetPixel(200, 150), kG);
  EXPECT_EQ(far.GetPixel(230, 150), kBlack);
  // Dividing by a negative depth would mirror the quad back onto the middle of the screen, so
  // geometry behind the camera has to be removed before projection.
  go->transform()->set_position({0, 0, -1});  // behind the camera
  EXPECT_EQ(Render().GetPixel(200, 150), kBlack);
}

TEST_F(SceneRender, MainTextureScaleAndOffsetRepeat) {
  auto tex = Tex(2, 1, {kRed, kGreen});
  SpriteRenderer* r = Square("s", 0, 0, 1, tex);
  auto mat = std::make_shared<Material>("Sprites/Default");
  r->set_sharedMaterial(mat);
  struct Case {
    Vector2 scale, offset;
    // The coordinate is multiplied by the scale, the offset is added and the fraction selects the
    // texel. With scale 2 and offset 0.5, the sample at 1/8 gives 0.75, green, and 3/8 gives 1.25,
    // which wraps to 0.25, red. A negative offset wraps upward: 1/8 - 0.5 = -0.375 becomes 0.625,
    // green.
    Color32 quarters[4];  // samples at 1/8, 3/8, 5/8 and 7/8 across
  } cases[] = {
      {{1, 1}, {0, 0}, {kR, kR, kG, kG}},
      {{2, 1}, {0, 0}, {kR, kG, kR, kG}},
      {{2, 1}, {0.5f, 0}, {kG, kR, kG, kR}},
      {{1, 1}, {-0.5f, 0}, {kG, kG, kR, kR}},
      {{1, 1}, {3, 0}, {kR, kR, kG, kG}},
  };
  for (const Case& c : cases) {
    mat->set_mainTextureScale(c.scale);
    mat->set_mainTextureOffset(c.offset);
    FrameBuffer fb = Render();
    for (int q = 0; q < 4; ++q) {
      // Integer division puts the samples at x = 162, 187, 212 and 237, well inside the four
      // quarters of the sprite.
      int x = 150 + 100 * (2 * q + 1) / 8;
      EXPECT_EQ(fb.GetPixel(x, 150), c.quarters[q]) << "scale " << c.scale.x << " offset " << c.offset.x << " at " << x
                                                    << ": " << Str(fb.GetPixel(x, 150));
    }
  }
}

TEST_F(SceneRender, BilinearBlendsNeighbouringTexelsAndNearestDoesNot) {
  auto tex = Tex(2, 1, {Color::black(), kWhite});
  Square("s", 0, 0, 1, tex);
  tex->filterMode = FilterMode::Bilinear;
  FrameBuffer smooth = Render();
  // The centre of pixel 200 lies 0.51 of the way from the black texel's centre to the white one's,
  // which gives about 130, hence the tolerance.
  EXPECT_NEAR(smooth.GetPixel(200, 150).r, 128, 2) << "midway between the texel centres";
  // Wrapping at this edge would mix in almost half of the white texel.
  EXPECT_EQ(smooth.GetPixel(151, 150).r, 0) << "clamped at the edge, not wrapped to white";
  tex->filterMode = FilterMode::Point;
  FrameBuffer sharp = Render();
  EXPECT_EQ(sharp.GetPixel(199, 150).r, 0);
  EXPECT_EQ(sharp.GetPixel(200, 150).r, 255);
}

TEST_F(SceneRender, AlphaAndAdditiveBlending) {
  Solid("under", 0, 0, 1, kRed)->sortingOrder = 0;
  SpriteRenderer* over = Solid("over", 0, 0, 1, Color(0, 1, 0, 0.5f));
  over->sortingOrder = 1;
  struct Case {
    const char* shader;
    // Ordinary blending at alpha 0.5 halves the red below and adds half the green. Additive
    // blending adds the same green but leaves the red at 255.
    Color32 want;
  } cases[] = {{"Sprites/Default", {127, 128, 0, 255}}, {"Particles/Additive", {255, 128, 0, 255}}};
  for (const Case& c : cases) {
    over->set_sharedMaterial(std::make_shared<Material>(c.shader));
    Color32 got = Render().GetPixel(200, 150);
    EXPECT_NEAR(got.r, c.want.r, 1) << c.shader << Str(got);
    EXPECT_NEAR(got.g, c.want.g, 1) << c.shader << Str(got);
    EXPECT_EQ(got.b, 0) << c.shader;
  }
}

TEST_F(SceneRender, RendererSortsAmongCanvasesByLayerAndOrder) {
  // Canvas order 0 is red over the whole screen, canvas order 10 is blue over the right half; the
  // scene square straddles the two halves.
  canvas_->sortingOrder = 0;
  uitest::UiScene::Box("red", 0, 0, kW, kH)->AddComponent<Image>()->set_color(kRed);
  auto* topGo = GameObject::Create("top canvas");
  auto* top = topGo->AddComponent<Canvas>();
  top->renderMode = RenderMode::ScreenSpaceOverlay;
  top->sortingOrder = 10;
  Canvas::ForceUpdateCanvases();
  uitest::UiScene::Box("blue", kW / 2.0f, 0, kW, kH, topGo->transform())->AddComponent<Image>()->set_color(kBlue);
  Canvas::ForceUpdateCanvases();
  SpriteRenderer* fx = Solid("fx", 0, 0, 1, kGreen);
  // The new layer ranks above the default one, so its renderers come after all default-layer
  // content whatever their order number, as the row with order -100 shows.
  int fxLayer = SortingLayer::AddLayer("Effects");
  struct Case {
    const char* what;
    int layer, order;
    Color32 left, right;
  } cases[] = {
      {"below both", 0, -5, kR, kB},
      {"between", 0, 5, kG, kB},
      {"equal order: after the canvas", 0, 10, kG, kG},
      {"above both", 0, 20, kG, kG},
      {"higher sorting layer wins over order", fxLayer, -100, kG, kG},
  };
  for (const Case& c : cases) {
    fx->set_sortingLayerID(c.layer);
    fx->sortingOrder = c.order;
    FrameBuffer fb = Render();
    // The square covers x = 150 to 250 and the halves meet at 200, so these samples show it
    // against the red canvas alone and against the blue one.
    EXPECT_EQ(fb.GetPixel(180, 150), c.left) << c.what << Str(fb.GetPixel(180, 150));
    EXPECT_EQ(fb.GetPixel(220, 150), c.right) << c.what << Str(fb.GetPixel(220, 150));
  }
  // A canvas on the higher layer goes back over the effect.
  top->set_sortingLayerName("Effects");
  top->sortingOrder = 0;
  EXPECT_EQ(Render().GetPixel(220, 150), kB);
}

TEST_F(SceneRender, RenderQueueOrdersRenderersOfEqualSorting) {
  SpriteRenderer* first = Solid("created first", 0, 0, 1, kRed);
  SpriteRenderer* second = Solid("created second", 0, 0, 1, kGreen);
  EXPECT_EQ(Render().GetPixel(200, 150), kG) << "equal queues: creation order";
  auto late = std::make_shared<Material>("Sprites/Default");
  // This is above the queue the second sprite draws with, so the sprite created first moves behind
  // it in the drawing sequence and ends up on top.
  late->set_renderQueue(3000);
  first->set_sharedMaterial(late);
  EXPECT_EQ(Render().GetPixel(200, 150), kR) << "the higher queue draws last";
  second->sortingOrder = 1;
  EXPECT_EQ(Render().GetPixel(200, 150), kG) << "order outranks the queue";
}

TEST_F(SceneRender, MaterialCopiesAreIndependent) {
  auto shared = std::make_shared<Material>("Sprites/Default");
  SpriteRenderer* a = Solid("a", -1, 0, 0.5f, kWhite);
  SpriteRenderer* b = Solid("b", 1, 0, 0.5f, kWhite);
  a->set_sharedMaterial(shared);
  b->set_sharedMaterial(shared);
  // Asking for material() gives this renderer a private copy and keeps it, so the red set below
  // reaches "a" but neither the shared material nor "b". Code that means to change all users must
  // edit the shared material instead.
  std::shared_ptr<Material> own = a->material();
  ASSERT_NE(own, shared);
  EXPECT_EQ(a->material(), own) << "one copy, not one per call";
  own->set_color(kRed);
  EXPECT_EQ(shared->color(), kWhite);
  FrameBuffer fb = Render();
  EXPECT_EQ(fb.GetPixel(100, 150), kR);
  EXPECT_EQ(fb.GetPixel(300, 150), kWh);
  // Assigning even the same shared material discards the private copy. The old copy is still held
  // by own, so the new one cannot happen to reuse its address and the comparison is sound.
  a->set_sharedMaterial(shared);
  EXPECT_NE(a->material(), own) << "a new shared material gets a new copy";
}

// Effect materials tint by "_TintColor" at twice its value (0.5 is neutral); "_Color" wins when set.
TEST_F(SceneRender, TintColorDoubledUnlessTheMaterialHasAColour) {
  SpriteRenderer* s = Solid("s", 0, 0, 1, kWhite);
  struct Case {
    const char* what;
    bool setColor;
    Color tint;
    Color32 want;
  } cases[] = {
      {"neutral tint", false, Color(0.5f, 0.5f, 0.5f, 0.5f), kWh},
      {"half red tint", false, Color(0.25f, 0, 0, 0.5f), {128, 0, 0, 255}},
      {"colour wins", true, Color(0.25f, 0, 0, 0.5f), kG},
  };
  for (const Case& c : cases) {
    auto m = std::make_shared<Material>("Particles/Alpha Blended");
    m->SetColor(Material::kTintColor, c.tint);
    // The tint is still set in this row; once the material has a colour of its own, the tint must
    // be ignored altogether.
    if (c.setColor) m->set_color(kGreen);
    s->set_sharedMaterial(m);
    Color32 got = Render().GetPixel(200, 150);
    EXPECT_NEAR(got.r, c.want.r, 1) << c.what << Str(got);
    EXPECT_NEAR(got.g, c.want.g, 1) << c.what << Str(got);
    EXPECT_NEAR(got.b, c.want.b, 1) << c.what << Str(got);
  }
}

// The bloom chain over a frame: bright-pass, halvings to 1/64, enlargements adding the way down,
// composite.
class TestBloom : public ImageEffect {
 public:
  std::shared_ptr<Material> mat = std::make_shared<Material>(kBloomShader);
  void OnRenderImage(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) override {
    mat->SetFloat("_Threshold", 0.9f);
    mat->SetFloat("_Intensity", 1);
    std::vector<std::shared_ptr<RenderTexture>> down, up;
    for (auto [w, h] : BloomDownSizes(src->width(), src->height())) down.push_back(RenderTexture::GetTemporary(w, h));
    // The enlarged targets run from small to large: up[0] has the size of down[4], and up[4] that
    // of down[0]. The smallest, down[5], needs no counterpart because it is where the way up
    // starts.
    for (int i = 4; i >= 0; --i) up.push_back(RenderTexture::GetTemporary(down[i]->width(), down[i]->height()));
    Graphics::Blit(*src, *down[0], mat.get(), 0);
    for (int i = 1; i < 6; ++i) Graphics::Blit(*down[i - 1], *down[i], mat.get(), 1);
    // A plain pointer is enough here because the two vectors keep the targets alive until the
    // chain is done.
    const RenderTexture* from = down[5].get();
    for (int i = 0; i < 5; ++i) {
      // On step i the target added in, down[4 - i], has the same size as up[i]. The texture must
      // be set before the Blit that reads it.
      mat->SetTexture("_BloomTex", down[4 - i]);
      Graphics::Blit(*from, *up[i], mat.get(), 2);
      from = up[i].get();
    }
    mat->SetTexture("_BloomTex", up[4]);
    Graphics::Blit(*src, *dst, mat.get(), 3);
    // The material outlives the frame, so its reference is dropped before the targets go back to
    // the pool, where another user may be given them.
    mat->SetTexture("_BloomTex", nullptr);
    for (auto& t : down) RenderTexture::ReleaseTemporary(t);
    for (auto& t : up) RenderTexture::ReleaseTemporary(t);
  }
};

TEST_F(SceneRender, BloomPutsAHaloAroundABrightSquareOnlyWhenOn) {
  Solid("bright", 0, 0, 0.4f, kWhite);    // 180..220 × 130..170
  Solid("dim", -1.5f, 0, 0.4f, Color(0.4f, 0.4f, 0.4f, 1));  // 30..70: below the threshold
  // This frame is drawn before the effect is added and serves as the reference without a halo.
  FrameBuffer plain = Render();
  auto* bloom = camGo_->AddComponent<TestBloom>();
  FrameBuffer bloomed = Render();
  EXPECT_EQ(plain.GetPixel(226, 150), kBlack);
  // The square ends at x = 220, so light at 226 can only come from the blurred copies. The dim
  // square is sampled at the same 6 pixels from its edge.
  EXPECT_GT(bloomed.GetPixel(226, 150).r, 20) << "halo just outside the bright square";
  EXPECT_EQ(bloomed.GetPixel(200, 150), kWh) << "the square itself stays white";
  EXPECT_LT(bloomed.GetPixel(76, 150).r, 3) << "no halo around the dim square";
  EXPECT_LT(bloomed.GetPixel(390, 290).r, 3) << "far corner untouched";
  EXPECT_EQ(RenderTexture::activeTemporaryCount(), 0) << "every target released";
  bloom->set_enabled(false);
  EXPECT_EQ(Render().GetPixel(226, 150), kBlack);
}

// Takes a target and throws before giving it back.
class ThrowingEffect : public ImageEffect {
 public:
  void OnRenderImage(const std::shared_ptr<RenderTexture>&, const std::shared_ptr<RenderTexture>& dst) override {
    // The result is dropped on purpose: the effect cannot return this target itself, so whoever
    // runs the effect has to reclaim it.
    RenderTexture::GetTemporary(4, 4);
    // The output is painted blue before the throw, so a half-finished result would be visible in
    // the test below.
    dst->Fill({0, 0, 255, 255});
    throw std::runtime_error("effect broke");
  }
};

TEST_F(SceneRender, AThrowingEffectPassesItsInputOnAndGivesItsTargetsBack) {
  Solid("s", 0, 0, 1, kRed);
  // The pool is emptied first so that the count checked later reflects this frame alone.
  RenderTexture::ReleaseAllTemporary();
  camGo_->AddComponent<ThrowingEffect>();
  ScopedLogCapture logs;
  FrameBuffer fb = Render();
  EXPECT_EQ(fb.GetPixel(200, 150), kR) << "not the half-drawn blue";
  EXPECT_EQ(RenderTexture::activeTemporaryCount(), 0);
  // The exception must not escape from the frame; it is logged once and the sprite's image goes
  // through unchanged.
  EXPECT_EQ(logs.Count("effect broke"), 1);
  RenderTexture::ReleaseAllTemporary();
}

TEST(BloomTargets, SizesHalveAndNeverReachZero) {
  struct Case {
    int w, h;
    std::vector<std::pair<int, int>> want;
  } cases[] = {
      {1920, 1080, {{960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16}}},
      {40, 30, {{20, 15}, {10, 7}, {5, 3}, {2, 1}, {1, 1}, {1, 1}}},
      {1, 1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(BloomDownSizes(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(BloomPasses, RunOnTinyTargetsAndMissingShadersCopy) {
  auto src = RenderTexture::GetTemporary(40, 30);
  src->Fill({255, 255, 255, 255});
  Material m(kBloomShader);
  m.SetFloat("_Threshold", 0.5f);
  m.SetFloat("_Intensity", 1);
  // Down to 1 × 1 and back up on a 40 × 30 frame.
  std::shared_ptr<RenderTexture> prev = src;
  for (auto [w, h] : BloomDownSizes(40, 30)) {
    auto t = RenderTexture::GetTemporary(w, h);
    // The first step reads the source and uses the bright pass, 0; later ones shrink with pass 1.
    // White passes the threshold and averages to white, so the final 1 × 1 target is still 255.
    EXPECT_TRUE(Graphics::Blit(*prev, *t, &m, prev == src ? 0 : 1));
    prev = t;
  }
  EXPECT_EQ(prev->width(), 1);
  EXPECT_EQ(prev->Get(0, 0).r, 255);
  auto dst = RenderTexture::GetTemporary(40, 30);
  m.SetTexture("_BloomTex", prev);
  EXPECT_TRUE(Graphics::Blit(*src, *dst, &m, 3));
  // White plus white is 510, which must stop at 255; an 8-bit sum that wrapped round would give
  // 254.
  EXPECT_EQ(dst->Get(20, 15).r, 255) << "sums clamp";
  Material unknown("No/Such");
  dst->Fill({0, 0, 0, 0});
  // The return value reports the unknown shader, but the source is still copied, so the picture is
  // not lost. The target is cleared first to make the copy visible.
  EXPECT_FALSE(Graphics::Blit(*src, *dst, &unknown, 0));
  EXPECT_EQ(dst->Get(3, 3).r, 255) << "a missing shader copies";
  EXPECT_FALSE(Graphics::Blit(*src, *dst, &m, 9));
  RenderTexture::ReleaseAllTemporary();
  // Sizes below 1 are raised to 1.
  EXPECT_EQ(RenderTexture::GetTemporary(0, -3)->width(), 1);
  RenderTexture::ReleaseAllTemporary();
}

TEST(BloomPasses, BrightPassKeepsOnlyBrightPixelsScaledByIntensity) {
  RenderTexture src(2, 1), dst(2, 1);
  uint8_t* p = src.data();
  p[0] = p[1] = p[2] = 255, p[3] = 255;  // white
  p[4] = p[5] = p[6] = 100, p[7] = 255;  // grey
  Material m(kBloomShader);
  m.SetFloat("_Threshold", 0.8f);
  m.SetFloat("_Intensity", 0.5f);
  Graphics::Blit(src, dst, &m, 0);
  // A pixel above the threshold keeps its full value before scaling: 255 * 0.5 is about 128.
  // Subtracting the threshold first would give only about 26. The grey, 100 / 255 = 0.39, is below
  // 0.8 and becomes black.
  EXPECT_NEAR(dst.Get(0, 0).r, 128, 1);
  EXPECT_EQ(dst.Get(1, 0).r, 0);
  m.SetFloat("_Intensity", 0);
  Graphics::Blit(src, dst, &m, 0);
  EXPECT_EQ(dst.Get(0, 0).r, 0) << "zero intensity adds nothing";
}

TEST(TemporaryTargets, ReleasedOnesAreReused) {
  RenderTexture::ReleaseAllTemporary();
  auto a = RenderTexture::GetTemporary(8, 4);
  RenderTexture::ReleaseTemporary(a);
  // Two entries for one target would later hand it to two users at once, each drawing over the
  // other.
  RenderTexture::ReleaseTemporary(a);  // twice: no second entry
  EXPECT_EQ(RenderTexture::pooledCount(), 1);
  EXPECT_EQ(RenderTexture::GetTemporary(8, 4), a);
  EXPECT_NE(RenderTexture::GetTemporary(8, 4), a) << "in use: a new one";
  RenderTexture::ReleaseAllTemporary();
  // A screen resized again and again leaves sizes nobody asks for: the pool stays bounded.
  std::shared_ptr<RenderTexture> last;
  // The loop returns a hundred different sizes, and the pool may keep at most 32. What it drops
  // must be older entries, since the size released last is the likeliest to be asked for again.
  for (int w = 1; w <= 100; ++w) RenderTexture::ReleaseTemporary(last = RenderTexture::GetTemporary(w, 3));
  EXPECT_LE(RenderTexture::pooledCount(), 32);
  EXPECT_EQ(RenderTexture::GetTemporary(100, 3), last) << "the most recent is kept";
  RenderTexture::ReleaseAllTemporary();
}

TEST(DrawTriangles, AQuadSplitInTwoBlendsEachPixelOnce) {
  FrameBuffer fb(16, 16);
  fb.Clear({0, 0, 0, 255});
  DrawList list;
  DrawState st;
  // The corners are uneven and off the pixel grid, so the diagonal shared by the two triangles
  // crosses pixels in no regular pattern.
  DrawVertex q[4] = {{{1.3f, 14.7f, 0}, {0, 1}, Color(1, 1, 1, 0.5f)},
                     {{13.9f, 12.1f, 0}, {1, 1}, Color(1, 1, 1, 0.5f)},
                     {{15, 1.2f, 0}, {1, 0}, Color(1, 1, 1, 0.5f)},
                     {{2.2f, 0.4f, 0}, {0, 0}, Color(1, 1, 1, 0.5f)}};
  list.AddQuad(st, q);
  ASSERT_EQ(list.indices().size(), 6u);
  for (int t = 0; t < 2; ++t) {
    RasterVertex v[3];
    for (int k = 0; k < 3; ++k) {
      // Four vertices are shared through six indices, three to a triangle, so both triangles see
      // identical coordinates along the diagonal.
      const DrawVertex& d = list.vertices()[static_cast<size_t>(list.indices()[t * 3 + k])];
      v[k].x = d.position.x, v[k].y = d.position.y, v[k].color = d.color;
    }
    DrawTriangle(fb, v, st);
  }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int r = fb.GetPixel(x, y).r;
      // One blend of half white over black gives 128. A pixel on the diagonal drawn by both
      // triangles would reach about 191.
      EXPECT_TRUE(r == 0 || r == 128) << x << "," << y << ": " << r;
    }
  EXPECT_EQ(fb.GetPixel(8, 8).r, 128);
}

TEST(DrawTriangles, OutOfRangeIndicesAreDropped) {
  DrawList list;
  DrawVertex v[3] = {};
  // Only the first triangle is valid for 3 vertices: the second refers to vertex 7 and the third
  // to -1. A bad index drops its whole triangle, not just that corner.
  const int idx[] = {0, 1, 2, 0, 1, 7, -1, 0, 1};
  list.AddTriangles({}, v, 3, idx, 9);
  EXPECT_EQ(list.indices().size(), 3u);
  list.Clear();
  // When all triangles are dropped the list must count as empty, with no leftover batch that draws
  // nothing.
  list.AddTriangles({}, v, 3, idx + 3, 6);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(RendererTemplates, SetSortingAndSpriteFieldsByName) {
  // Registration comes first, because BuildTemplate finds component types and their fields by
  // name.
  RegisterRenderTypes();
  SortingLayer::Reset();
  std::string error;
  auto go = BuildTemplate(R"({"name":"fx","components":[{"type":"engine.SpriteRenderer","fields":{
      "sortingLayerName":"UI","sortingOrder":11,"color":[1,0,0,0.5],"flipY":true}}]})",
                          nullptr, error);
  ASSERT_TRUE(go) << error;
  auto* r = go->GetComponent<SpriteRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sortingLayerName(), "UI");
  EXPECT_EQ(r->sortingOrder, 11);
  EXPECT_EQ(r->color, Color(1, 0, 0, 0.5f));
  EXPECT_TRUE(r->flipY);
  // The renderer r belongs to the first template, so its checks have to come before go is assigned
  // again.
  go = BuildTemplate(R"({"name":"fx","components":[{"type":"engine.Renderer"}]})", nullptr, error);
  EXPECT_FALSE(go) << "the abstract base is refused";
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(DrawTriangles, InterpolatesVertexColoursAndPerspectiveTextureCoordinates) {
  FrameBuffer fb(120, 120);
  fb.Clear({0, 0, 0, 255});
  RasterVertex rgb[3];
  rgb[0].x = 0, rgb[0].y = 0, rgb[0].color = Color::red();
  rgb[1].x = 120, rgb[1].y = 0, rgb[1].color = Color::green();
  rgb[2].x = 0, rgb[2].y = 120, rgb[2].color = Color::blue();
  DrawState st;
  st.blend = BlendMode::Opaque;
  DrawTriangle(fb, rgb, st);
  // The weights at the centre of pixel (40, 40) are about 0.325 red and 0.3375 each for green and
  // blue, or 83 to 86 out of 255.
  Color32 mid = fb.GetPixel(40, 40);  // about a third of each
  for (int ch : {mid.r, mid.g, mid.b}) EXPECT_NEAR(ch, 85, 3) << Str(mid);
  EXPECT_GT(fb.GetPixel(2, 2).r, 240);

  // Ten texels of rising red; the far end (invW 0.5) is twice as deep, so halfway across the screen
  // lies a third of the way along the texture, not half.
  auto tex = std::make_shared<Texture2D>(10, 1, TextureFormat::RGBA32, false);
  for (int i = 0; i < 10; ++i) tex->SetPixel(i, 0, Color(i / 10.0f, 0, 0, 1));
  st.texture = tex.get();
  st.filter = TextureFilter::Point;
  RasterVertex t[3];
  t[0].x = 0, t[0].y = 0, t[0].uv = {0, 0};
  t[1].x = 100, t[1].y = 0, t[1].uv = {1, 0}, t[1].invW = 0.5f;
  t[2].x = 0, t[2].y = 100, t[2].uv = {0, 0};
  fb.Clear({0, 0, 0, 255});
  DrawTriangle(fb, t, st);
  // At the centre of pixel 50 the weighted u is 0.505 * 0.5 = 0.2525 and the weighted invW is
  // 0.7475, so u is 0.338 and falls in texel 3. Plain interpolation would give 0.505 and texel 5.
  // Comparing with the stored texel avoids repeating its rounding here.
  EXPECT_EQ(fb.GetPixel(50, 0).r, tex->GetPixels32()[3].r);
}

}  // namespace
}  // namespace engine
