/*
 * Checks how an 800 x 480 design area is scaled and placed on screens of other sizes, and how that
 * scale enters the GUI matrix between a begin and an end call. The utility's state outlives a
 * test, so the fixture resets it on both sides. It computes its rate at first use and stores it,
 * so a test sets its screen first or calls Update afterwards.
 */
#include "ui/screen_scale_util.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/host_settings.h"
#include "engine/ui/gui.h"

namespace {

using engine::Matrix4x4;

class ScreenScale : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenScaleUtil::ResetForTests();
    engine::GUI::BeginFrame();
  }
  void TearDown() override {
    ScreenScaleUtil::ResetForTests();
    engine::GUI::BeginFrame();
  }
  void SetScreen(int w, int h) {
    // Assigning over the live pointer would build the new override before destroying the old one;
    // ending the old one first keeps the two from overlapping.
    screen.reset();
    engine::HostSettings hs = engine::HostSettings::FromMachine();
    hs.screenWidth = w;
    hs.screenHeight = h;
    screen = std::make_unique<engine::ScopedHostSettings>(hs);
  }
  std::unique_ptr<engine::ScopedHostSettings> screen;
};

// Fit takes the smaller axis ratio and Full the larger, then the result is centred: 2400 x 1080
// gives 3 and 2.25, so Fit leaves (2400 - 1800) / 2 = 300 at each side and Full overhangs by (1080
// - 1440) / 2 = -180.
TEST_F(ScreenScale, MatrixForEachScreenAndType) {
  struct Case {
    int w, h;
    ScreenScaleType type;
    float rate, tx, ty;
  };
  const Case cases[] = {
      {1600, 960, ScreenScaleType::Fit, 2, 0, 0},         {1600, 960, ScreenScaleType::Full, 2, 0, 0},
      {2400, 1080, ScreenScaleType::Fit, 2.25f, 300, 0},  {2400, 1080, ScreenScaleType::Full, 3, 0, -180},
      {1024, 768, ScreenScaleType::Fit, 1.28f, 0, 76.8f}, {1024, 768, ScreenScaleType::Full, 1.6f, -128, 0},
      {1000, 600, ScreenScaleType::Center, 1, 100, 60},   {1000, 600, ScreenScaleType::None, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " type " + std::to_string(int(c.type)));
    SetScreen(c.w, c.h);
    float rate = -1;
    Matrix4x4 m = ScreenScaleUtil::GetScreenScaleMatrix({800, 480}, c.type, rate);
    EXPECT_FLOAT_EQ(rate, c.rate);
    EXPECT_FLOAT_EQ(m.at(0, 0), c.rate);
    EXPECT_FLOAT_EQ(m.at(1, 1), c.rate);
    EXPECT_FLOAT_EQ(m.at(2, 2), 1);
    EXPECT_NEAR(m.at(0, 3), c.tx, 1e-3);
    EXPECT_NEAR(m.at(1, 3), c.ty, 1e-3);
    EXPECT_FLOAT_EQ(m.at(2, 3), 0);
  }
}

TEST_F(ScreenScale, FirstUseFitsTheScreenOfThatMomentAndSettersRecomputeOnChange) {
  SetScreen(1600, 960);
  EXPECT_EQ(ScreenScaleUtil::ScaleType(), ScreenScaleType::Fit);
  EXPECT_FLOAT_EQ(ScreenScaleUtil::ScaleRate(), 2);
  SetScreen(2400, 1080);
  ScreenScaleUtil::set_ScaleType(ScreenScaleType::Fit);  // the same type: nothing recomputed
  EXPECT_FLOAT_EQ(ScreenScaleUtil::ScaleRate(), 2);
  ScreenScaleUtil::Update();
  EXPECT_FLOAT_EQ(ScreenScaleUtil::ScaleRate(), 2.25f);
  ScreenScaleUtil::set_ScaleType(ScreenScaleType::Full);
  EXPECT_FLOAT_EQ(ScreenScaleUtil::ScaleRate(), 3);
  // This is the design size, not the screen's: 2400 / 1200 and 1080 / 540 both give 2.
  ScreenScaleUtil::set_ScreenSize({1200, 540});
  EXPECT_FLOAT_EQ(ScreenScaleUtil::ScaleRate(), 2);
  EXPECT_FLOAT_EQ(ScreenScaleUtil::ScaleMatrix().at(0, 0), 2);
}

TEST_F(ScreenScale, SectionsDoNotNestAndAnUnmatchedEndDoesNothing) {
  SetScreen(1600, 960);
  const Matrix4x4 before = Matrix4x4::Translate({5, 6, 0});
  engine::GUI::set_matrix(before);
  ScreenScaleUtil::BeginScreenScale();
  const Matrix4x4 scaled = engine::GUI::matrix();
  EXPECT_FLOAT_EQ(scaled.at(0, 0), 2);
  // The scale is applied inside the matrix already set, so the translation stays 5; the other
  // order would give 10.
  EXPECT_FLOAT_EQ(scaled.at(0, 3), 5);
  ScreenScaleUtil::BeginScreenScale();
  EXPECT_FLOAT_EQ(engine::GUI::matrix().at(0, 0), 2);  // not scaled twice
  ScreenScaleUtil::EndScreenScale();
  EXPECT_FLOAT_EQ(engine::GUI::matrix().at(0, 0), 1);
  EXPECT_FLOAT_EQ(engine::GUI::matrix().at(0, 3), 5);
  ScreenScaleUtil::EndScreenScale();
  EXPECT_FLOAT_EQ(engine::GUI::matrix().at(0, 3), 5);
}

TEST_F(ScreenScale, SectionWithATypeKeepsTheStoredRate) {
  SetScreen(2400, 1080);
  ScreenScaleUtil::BeginScreenScale(ScreenScaleType::Full);
  EXPECT_FLOAT_EQ(engine::GUI::matrix().at(0, 0), 3);
  EXPECT_FLOAT_EQ(ScreenScaleUtil::ScaleRate(), 2.25f);
  ScreenScaleUtil::EndScreenScale();
  EXPECT_FLOAT_EQ(engine::GUI::matrix().at(0, 0), 1);
}

}  // namespace
