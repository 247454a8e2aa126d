// Pixels of a thick line and of particles drawn through an orthographic camera: 100 x 100 pixels over
// 10 x 10 world units (10 pixels a unit, the origin at pixel (50, 50)).
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/effects/line_renderer.h"
#include "engine/effects/particle_system.h"
#include "engine/effects/particle_system_renderer.h"
#include "engine/platform/host_settings.h"
#include "engine/render/camera.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/scene_renderers.h"
#include "tests/engine/effects/effects_scene.h"

namespace engine {
namespace {

// Renders into a small frame buffer and reads single pixels back, so a test can state in pixels
// where a shape must and must not appear.
class EffectPixels : public effectstest::EffectsScene {
 protected:
  void SetUp() override {
    HostSettings h = HostSettings::FromMachine();
    h.screenWidth = h.screenHeight = 100;
    // The screen size is put in place before the base class creates the player, and TearDown goes
    // the other way round: the player is gone before the old settings return.
    host_ = std::make_unique<ScopedHostSettings>(h);
    EffectsScene::SetUp();
    GameObject* cam = GameObject::Create("Cam");
    cam->transform()->set_position({0, 0, -10});
    camera_ = cam->AddComponent<Camera>();
    camera_->orthographic = true;
    // This is half the view height, so 10 units fill the 100 rows, and the square screen gives the
    // same scale across.
    camera_->orthographicSize = 5;
    fb_.Resize(100, 100);
    fb_.Clear({0, 0, 0, 255});
  }
  void TearDown() override {
    EffectsScene::TearDown();
    host_.reset();
  }
  bool Lit(int x, int y) const { return fb_.GetPixel(x, y).r > 128; }

  std::unique_ptr<ScopedHostSettings> host_;
  Camera* camera_ = nullptr;
  FrameBuffer fb_;
};

TEST_F(EffectPixels, ThickLineCoversItsWidthAndLength) {
  GameObject* go = GameObject::Create("Line");
  auto* line = go->AddComponent<LineRenderer>();
  line->positions = {{-3, 0, 0}, {3, 0, 0}};
  line->startWidth = line->endWidth = 1;  // 10 pixels: rows 45..54
  line->startColor = line->endColor = {1, 0, 0, 1};
  DrawRenderer(fb_, *line);
  struct Case {
    int x, y;
    bool lit;
  };
  // The line runs from x = -3 to 3, about pixels 20 to 80. The lit points lie just inside its
  // corners and the dark ones a few pixels beyond each side and end.
  for (Case c : {Case{50, 50, true}, Case{21, 45, true}, Case{78, 54, true}, Case{50, 56, false}, Case{50, 43, false},
                 Case{18, 50, false}, Case{82, 50, false}})
    EXPECT_EQ(Lit(c.x, c.y), c.lit) << c.x << "," << c.y;

  // Removes the first line, whose pixels would otherwise still light (50, 50).
  fb_.Clear({0, 0, 0, 255});
  go->transform()->set_position({0, 2, 0});
  line->useWorldSpace = false;
  line->SetPosition(1, {3, 3, 0});  // local: from (-3, 2) to (3, 5) in the world
  DrawRenderer(fb_, *line);
  // World (-3, 2) is pixel (50 - 30, 50 + 20) = (20, 70), so rows count upwards. The line crosses
  // x = 0 at y = 3.5, far above the dark pixel checked at (50, 50).
  EXPECT_TRUE(Lit(20, 70));
  EXPECT_TRUE(Lit(78, 98));
  EXPECT_FALSE(Lit(50, 50));
}

TEST_F(EffectPixels, LineIndexOutsideItsPointsChangesNothing) {
  auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
  ScopedLogCapture log;
  // A new line has two points, so index 2 is one past the end. It must log an error and not make
  // the line longer.
  line->SetPosition(2, {1, 1, 1});
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
}

TEST_F(EffectPixels, ParticlesDrawAsQuadsWhereTheSimulationPutsThem) {
  GameObject* go = GameObject::Create("Fx");
  auto* ps = go->AddComponent<ParticleSystem>();
  auto* r = go->AddComponent<ParticleSystemRenderer>();
  ps->Stop(true, true);
  ps->rateOverTime = 0;
  ps->shape = ParticleShape::Box;
  ps->boxSize = {0, 0, 0};
  ps->startSpeed = 2;  // along +z, away from the camera: an orthographic view moves it by velocity only
  ps->startSize = 2;   // 20 pixels
  ps->startLifetime = 10;
  ps->startColor = {0, 1, 0, 1};
  ps->velocityOverLifetime = {2, 0, 0};
  ps->Simulate(0);
  ps->Emit(1);
  DrawRenderer(fb_, *r);
  EXPECT_EQ(fb_.GetPixel(50, 50), (Color32{0, 255, 0, 255}));
  // The 20 pixel quad is centred on 50 and reaches to about 60, so row 61 stays black.
  EXPECT_EQ(fb_.GetPixel(50, 61).g, 0);

  Time::set_timeScale(0);
  ps->Simulate(1, true, false);  // 2 units right, whatever the time scale
  Time::set_timeScale(1);
  fb_.Clear({0, 0, 0, 255});
  DrawRenderer(fb_, *r);
  // Two units are 20 pixels, so the quad now spans about 60 to 80: its old centre is black, its
  // new centre at 70 is green and column 81 lies just outside.
  EXPECT_EQ(fb_.GetPixel(50, 50).g, 0);
  EXPECT_EQ(fb_.GetPixel(70, 50).g, 255);
  EXPECT_EQ(fb_.GetPixel(81, 50).g, 0);
}

}  // namespace
}  // namespace engine
