// CustomBloom: its chain of targets and passes, its material settings, and the halo it draws.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/custom_bloom.h"
#include "engine/core/log.h"
#include "engine/render/image_effect.h"
#include "tests/effects/effects_fixture.h"

namespace effectstest {
namespace {

using engine::RenderTexture;
using Size = std::pair<int, int>;

// One pass as the recording shader saw it. Sizes are stored instead of the textures, so an
// expected chain can be written as plain numbers and no pooled target is kept alive by the record.
struct PassCall {
  int pass;
  Size from, to, bloomTex;  // bloomTex (0, 0): none
  bool operator==(const PassCall&) const = default;
};
// gtest uses this operator to print the calls when two chains differ; without it a failure would
// show only raw bytes.
std::ostream& operator<<(std::ostream& o, const PassCall& c) {
  return o << "pass " << c.pass << " " << c.from.first << "x" << c.from.second << " -> " << c.to.first << "x"
           << c.to.second << " bloom " << c.bloomTex.first << "x" << c.bloomTex.second;
}

// A four-pass shader that only notes what each pass was given.
std::vector<PassCall>& Recorded() {
  // Shared by the registered shader and the tests. Calls are only ever appended, so a test that
  // compares the list has to clear it before its frame.
  static std::vector<PassCall> calls;
  return calls;
}
const char* RecordingShader() {
  // The initialiser of a function-local static runs once per process, so the shader is registered
  // a single time however many tests ask for its name.
  static const bool once = [] {
    std::vector<engine::ShaderPass> passes;
    for (int p = 0; p < 4; ++p)
      passes.push_back([p](const RenderTexture& s, RenderTexture& d, const engine::Material& m) {
        // Read while the pass runs, because the material's texture changes from pass to pass and
        // is gone after the frame. An unset texture is noted as 0x0, so one left over during the
        // down passes would show up as a difference.
        auto t = m.GetTexture("_BloomTex");
        Recorded().push_back({p, {s.width(), s.height()}, {d.width(), d.height()},
                              t ? Size{t->width(), t->height()} : Size{0, 0}});
      });
    engine::Shader::Register("Test/RecordingBloom", std::move(passes));
    return true;
  }();
  (void)once;
  return "Test/RecordingBloom";
}

// The calls of one frame of w × h: down by halving from the source, up adding the down target of each
// size, then the composite with the up 1/2.
std::vector<PassCall> ChainOf(int w, int h, const std::vector<Size>& down) {
  // Twelve calls in all: one with pass 0, five with pass 1, five with pass 2 and one with pass 3.
  // For 1920x1080 the chain goes down to 30x16, then up from 30x16 to 60x33 and on to 960x540,
  // which the last pass lays over the full-size source.
  std::vector<PassCall> c{{0, {w, h}, down[0], {0, 0}}};
  for (int i = 1; i < 6; ++i) c.push_back({1, down[i - 1], down[i], {0, 0}});
  // The first step up reads the smallest down target; each later one reads the result of the step
  // before it, which has the size of down[i + 1].
  Size from = down[5];
  for (int i = 4; i >= 0; --i) {
    c.push_back({2, from, down[i], down[i]});
    from = down[i];
  }
  c.push_back({3, {w, h}, {w, h}, down[0]});
  return c;
}

// Six targets on the way down and five on the way up make the eleven. Halving rounds down, so 135
// becomes 67, then 33, then 16, and a side that would reach 0 is held at 1, as when 2x1 is
// followed by 1x1.
TEST(CustomBloomChain, ElevenTargetsOfHalvedSizesNeverBelowOne) {
  struct Case {
    int w, h;
    std::vector<Size> down;
  } cases[] = {
      {1920, 1080, {{960, 540}, {480, 270}, {240, 135}, {120, 67}, {60, 33}, {30, 16}}},
      {40, 30, {{20, 15}, {10, 7}, {5, 3}, {2, 1}, {1, 1}, {1, 1}}},
      {1, 1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
  };
  RegisterEffectsFrameworkTypes();
  auto go = engine::GameObject::CreateTemplate("cam");
  auto* bloom = go->AddComponent<CustomBloom>();
  bloom->material = std::make_shared<engine::Material>(RecordingShader());
  for (const Case& c : cases) {
    Recorded().clear();
    auto src = std::make_shared<RenderTexture>(c.w, c.h), dst = std::make_shared<RenderTexture>(c.w, c.h);
    // The count before the frame is the baseline, so the check holds even if temporaries from
    // elsewhere are still in use.
    const int active = RenderTexture::activeTemporaryCount();
    bloom->OnRenderImage(src, dst);
    EXPECT_EQ(Recorded(), ChainOf(c.w, c.h, c.down)) << c.w << "x" << c.h;
    EXPECT_EQ(RenderTexture::activeTemporaryCount(), active) << "all eleven given back";
    EXPECT_FALSE(bloom->material->GetTexture("_BloomTex")) << "no pooled target left on the material";
  }
}

TEST(CustomBloomChain, IntensityIsExponentialAndThresholdPassesThrough) {
  // The wanted values follow exp(0.0693 * intensity) - 1. An intensity of 10 gives exp(0.693) - 1
  // = 0.99971, 20 gives 2.99882, and 0 gives exactly 0, which means no glow.
  struct Case {
    float intensity, want;
  } cases[] = {{10, 0.99971f}, {0, 0}, {1, 0.071758f}, {20, 2.99882f}};
  auto go = engine::GameObject::CreateTemplate("cam");
  auto* bloom = go->AddComponent<CustomBloom>();
  bloom->material = std::make_shared<engine::Material>(RecordingShader());
  auto src = std::make_shared<RenderTexture>(8, 8), dst = std::make_shared<RenderTexture>(8, 8);
  for (const Case& c : cases) {
    bloom->_Intensity = c.intensity;
    bloom->_Threshold = c.intensity / 4;
    bloom->OnRenderImage(src, dst);
    EXPECT_NEAR(bloom->material->GetFloat("_Intensity"), c.want, 1e-4) << c.intensity;
    EXPECT_EQ(bloom->material->GetFloat("_Threshold"), c.intensity / 4);
  }
}

class BloomOnCamera : public RenderedScene {
 protected:
  // A white square 40 pixels wide at the centre, a grey one (below the threshold) to its left.
  void Squares() {
    // At 100 pixels per unit, 0.4 units are 40 pixels, so this square covers x from 180 to 220.
    // The dim one is centred at pixel 50 and covers 30 to 70.
    Quad("bright", 0, 0, 0.4f, Mat());
    auto grey = Mat();
    grey->set_color(engine::Color(0.4f, 0.4f, 0.4f, 1));
    Quad("dim", -1.5f, 0, 0.4f, grey);
  }
  CustomBloom* AddBloom(std::shared_ptr<engine::Material> m) {
    // The camera object is inactive while the component is added and filled in, so the effect's
    // first enabling already sees its material. Added to an active camera, it would wake without
    // one.
    camGo->SetActive(false);
    auto* b = camGo->AddComponent<CustomBloom>();
    b->material = std::move(m);
    b->_Threshold = 0.9f;
    b->_Intensity = 10;
    camGo->SetActive(true);
    return b;
  }
};

TEST_F(BloomOnCamera, HaloAroundTheBrightSquareOnlyWhileOn) {
  Squares();
  Frames(1);
  constexpr engine::Color32 kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};
  // Six pixels to the right of the bright square's edge at 220. Pixel 76, used below, is equally
  // far from the dim square's edge at 70, so the two readings differ only by the threshold.
  EXPECT_EQ(Render().GetPixel(226, 150), kBlack) << "without the effect";
  CustomBloom* b = AddBloom(std::make_shared<engine::Material>(engine::kBloomShader));
  Frames(1);
  ASSERT_TRUE(b->enabled());
  engine::FrameBuffer fb = Render();
  EXPECT_GT(fb.GetPixel(226, 150).r, 20) << "halo just outside the bright square";
  EXPECT_EQ(fb.GetPixel(200, 150), kWhite);
  EXPECT_LT(fb.GetPixel(76, 150).r, 3) << "no halo around the dim square";
  EXPECT_LT(fb.GetPixel(390, 290).r, 3) << "far corner untouched";
  b->set_enabled(false);
  EXPECT_EQ(Render().GetPixel(226, 150), kBlack);
}

TEST_F(BloomOnCamera, SwitchesItselfOffWithoutAShaderToRun) {
  // Two passes that do nothing: the shader exists, but the chain needs passes 0 to 3.
  engine::Shader::Register("Test/TwoPasses", {[](const RenderTexture&, RenderTexture&, const engine::Material&) {},
                                              [](const RenderTexture&, RenderTexture&, const engine::Material&) {}});
  struct Case {
    const char* what;
    const char* shader;  // null: no material
  } cases[] = {{"no material", nullptr}, {"unknown shader", "No/Such"}, {"too few passes", "Test/TwoPasses"}};
  Squares();
  for (const Case& c : cases) {
    // A new capture for each case, so the expected single message belongs to that case alone.
    engine::ScopedLogCapture logs;
    CustomBloom* b = AddBloom(c.shader ? std::make_shared<engine::Material>(c.shader) : nullptr);
    Frames(1);
    EXPECT_FALSE(b->enabled()) << c.what;
    EXPECT_EQ(logs.Count("switched off"), 1) << c.what;
    EXPECT_EQ(Render().GetPixel(226, 150), (engine::Color32{0, 0, 0, 255})) << c.what;
    // Removed before the next case adds its own, so the camera never carries two of these effects.
    engine::DestroyImmediate(b);
  }
}

}  // namespace
}  // namespace effectstest
