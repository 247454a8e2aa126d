// The booted client's first screens as drawn: the loading screen laid out on the UI roots, and the
// frame-rate readout, checked on chosen pixels of a portrait phone frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/host_settings.h"
#include "engine/render/frame_buffer.h"
#include "shell/update/ui_loading.h"
#include "tests/support/client_fixture.h"
#include "ui/screen_scale_util.h"

namespace {

using engine::Color32;

// qvclient's default screen: 1080 x 1920 at 320 dpi (a phone, no tablet inset, no edge insets). The
// canvas matches its height to the 2160-unit design: 0.889 pixels per unit, 1215 units wide.
constexpr int kW = 1080, kH = 1920;

// Pixel boxes in frame coordinates (y up from the bottom row), inclusive.
struct Box {
  int x0, y0, x1, y1;
};

using PixelTest = std::function<bool(Color32)>;

bool Near(Color32 c, int r, int g, int b, int tol = 6) {
  return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}
bool Background(Color32 c) { return Near(c, 20, 26, 41); }  // the template's bg colour (0.08, 0.1, 0.16)
bool BarGreen(Color32 c) { return Near(c, 77, 204, 77); }
bool White(Color32 c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool Red(Color32 c) { return c.r > 180 && c.g < 60 && c.b < 60; }

int Count(const engine::FrameBuffer& fb, Box b, const PixelTest& test) {
  int n = 0;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) n += test(fb.GetPixel(x, y)) ? 1 : 0;
  return n;
}

class LoadingScreenRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ClientOptions o;
    o.isUpdate = false;
    client = std::make_unique<ClientFixture>(o);
    client->lua().AddScript("Main", "function Main() end");
    client->Boot();
    // The fixture installs a desktop screen; the frames are drawn for a phone from the first one on.
    engine::HostSettings hs = engine::Host();
    hs.screenWidth = kW;
    hs.screenHeight = kH;
    hs.screenDpi = 320;
    phone = std::make_unique<engine::ScopedHostSettings>(hs);
    ScreenScaleUtil::Update();  // an earlier client in this process may have fixed it for its screen
    ASSERT_TRUE(client->RunUntilNotified("ExtractFinish"));
    client->RunFrames(2);  // the last texts are drawn
    ASSERT_NE(UILoading::Instance(), nullptr);
    ASSERT_EQ(engine::DrawnFrame().width(), kW);
    ASSERT_EQ(engine::DrawnFrame().height(), kH);
  }
  void TearDown() override {
    client.reset();
    phone.reset();
    ScreenScaleUtil::Update();
  }

  std::unique_ptr<ClientFixture> client;
  std::unique_ptr<engine::ScopedHostSettings> phone;
};

TEST_F(LoadingScreenRender, ShowsBackgroundTipsFullBarAndPercentage) {
  const engine::FrameBuffer& fb = engine::DrawnFrame();
  EXPECT_FLOAT_EQ(UILoading::Instance()->bar()->fillAmount(), 1);
  EXPECT_FALSE(UILoading::Instance()->tips()->text().empty());
  EXPECT_EQ(UILoading::Instance()->percent()->text(), "100.00%");
  struct Case {
    const char* what;
    Box box;
    PixelTest test;
    bool all;  // every pixel passes; otherwise some do (text ink)
  };
  const Case cases[] = {
      // The background covers the whole screen, corners included.
      {"bg, lower left corner", {0, 0, 3, 3}, Background, true},
      {"bg, upper right corner", {kW - 4, kH - 4, kW - 1, kH - 1}, Background, true},
      {"bg, middle", {400, 900, 680, 1020}, Background, true},
      // The bar: 626 x 24 units centred, 210 units above the bottom edge: x 262..818, y 176..197.
      {"bar, full", {270, 180, 790, 193}, BarGreen, true},
      {"left of the bar", {200, 180, 250, 193}, Background, true},
      {"below the bar", {270, 150, 790, 170}, Background, true},
      // The tips line: 270 units above the bottom edge, centred: y 218..262.
      {"tips text", {300, 218, 780, 262}, White, false},
      // The percentage in its box right of the bar: x 832..966, y 169..204.
      {"percentage text", {832, 169, 966, 204}, White, false},
      // The version, lower right, inset 20 units.
      {"version text", {760, 18, 1062, 54}, [](Color32 c) { return c.r > 150 && c.g > 150 && c.b > 150; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int area = (c.box.x1 - c.box.x0 + 1) * (c.box.y1 - c.box.y0 + 1);
    const int n = Count(fb, c.box, c.test);
    if (c.all) {
      EXPECT_EQ(n, area);
    } else {
      EXPECT_GT(n, 20);
    }
  }
}

TEST_F(LoadingScreenRender, FrameRateReadoutSitsAtTheCornerOfTheFittedDesignScreen) {
  // The 800 x 480 design screen fits the width (1.35 pixels per unit) and is centred: its top-left
  // corner is 636 pixels below the top of the screen. The readout's rectangle (0, 0, 200, 200) starts
  // there; its glyphs are 50 units = 67.5 pixels high.
  const engine::FrameBuffer& fb = engine::DrawnFrame();
  const int top = kH - 1 - 636;  // frame row of the design screen's top edge
  EXPECT_EQ(Count(fb, {0, top + 1, kW - 1, kH - 1}, Red), 0) << "red above the design screen";
  EXPECT_EQ(Count(fb, {270, 0, kW - 1, kH - 1}, Red), 0) << "red right of the readout's rectangle";
  EXPECT_EQ(Count(fb, {0, 0, kW - 1, top - 200}, Red), 0) << "red far below the readout's first line";
  EXPECT_GT(Count(fb, {0, top - 68, 10, top}, Red), 0) << "no ink at the rectangle's left edge";
  EXPECT_GT(Count(fb, {0, top - 68, 269, top}, Red), 200);
}

}  // namespace
