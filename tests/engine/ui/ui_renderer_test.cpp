/*
 * Draws small canvases and GUI labels into a frame buffer and checks the pixels that come out. Two
 * tests call the renderer directly through Render(), which needs no frame loop. The other two step
 * the Player and look at the result through screen captures or the shared frame. Canvas units
 * equal screen pixels with y counted from the bottom, so box corners can be compared with pixel
 * positions directly, while GUI coordinates count y from the top.
 */
#include "engine/ui/ui_renderer.h"

#include <gtest/gtest.h>

#include "engine/assets/sprite.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/gui.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_runtime.h"
#include "tests/engine/ui/ui_scene.h"
#include "tests/support/system_files.h"

namespace engine::uitest {
namespace {

class RenderedCanvas : public UiScene {
 protected:
  // No sprite is set, so the box is filled with the plain colour. With a `parent`, the corners are
  // measured from that parent's bottom-left instead of the canvas's.
  Image* Solid(const char* name, float x0, float y0, float x1, float y1, Color c, Transform* parent = nullptr) {
    auto* img = Box(name, x0, y0, x1, y1, parent)->AddComponent<Image>();
    img->set_color(c);
    return img;
  }
  FrameBuffer Render() {
    FrameBuffer fb;
    UIRuntime::RenderFrame(fb);
    return fb;
  }
  // The colour must match exactly, alpha included. The channels are cast to int because a
  // byte-sized value would otherwise be streamed as a character.
  static void ExpectPixel(const FrameBuffer& fb, int x, int y, Color32 want, const char* what) {
    Color32 got = fb.GetPixel(x, y);
    EXPECT_EQ(got, want) << what << " at (" << x << "," << y << "): got " << int(got.r) << "," << int(got.g) << ","
                         << int(got.b) << "," << int(got.a);
  }
};

TEST_F(RenderedCanvas, ImagesInHierarchyOrderWithSpriteFillAndAlpha) {
  Solid("red", 10, 10, 50, 50, Color::red());
  Solid("green over red", 30, 30, 70, 70, Color::green());

  // A 2 x 2 texture: bottom row blue, yellow; top row white, black.
  auto tex = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
  // Stretched over a 40 x 40 box, a texel covers 20 x 20 pixels. The checks at 105 and 135 lie 5
  // pixels in from the box's edges, well away from the seam at 120 where neighbouring texels meet.
  tex->SetPixel(0, 0, Color::blue());
  tex->SetPixel(1, 0, Color(1, 1, 0, 1));
  tex->SetPixel(0, 1, Color::white());
  tex->SetPixel(1, 1, Color::black());
  Image* pic = Image::CreateObject("pic", canvasGo_->transform());
  // The layout is borrowed from a throwaway Box, which has no Image and so adds nothing to the
  // picture.
  pic->rectTransform()->set_layout(Rt(Box("pic frame", 100, 100, 140, 140))->layout());
  pic->set_sprite(Sprite::Create(tex, {0, 0, 2, 2}, {0.5f, 0.5f}));
  pic->set_color(Color(1, 1, 1, 1));

  Image* bar = Solid("bar", 200, 10, 300, 20, Color::white());
  bar->set_type(ImageType::Filled);
  // A quarter of the 100-pixel bar is 25 pixels, so it ends at x = 225: 220 is white and 230 is
  // background.
  bar->set_fillAmount(0.25f);

  GameObject* faded = Box("faded", 200, 100, 240, 140);
  // The group's alpha reaches the child image: white at 0.5 over black is 127.5, which is expected
  // as 128. The frame itself stays opaque, so alpha is still 255.
  faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Solid("in group", 0, 0, 40, 40, Color::white(), faded->transform());

  FrameBuffer fb = Render();
  ASSERT_EQ(fb.width(), kW);
  ExpectPixel(fb, 15, 15, {255, 0, 0, 255}, "red only");
  ExpectPixel(fb, 40, 40, {0, 255, 0, 255}, "later sibling draws over");
  ExpectPixel(fb, 5, 5, {0, 0, 0, 255}, "background");
  ExpectPixel(fb, 105, 105, {0, 0, 255, 255}, "sprite bottom-left texel");
  ExpectPixel(fb, 135, 105, {255, 255, 0, 255}, "sprite bottom-right texel");
  ExpectPixel(fb, 105, 135, {255, 255, 255, 255}, "sprite top-left texel");
  ExpectPixel(fb, 220, 15, {255, 255, 255, 255}, "filled part");
  ExpectPixel(fb, 230, 15, {0, 0, 0, 255}, "cut off beyond a quarter");
  ExpectPixel(fb, 220, 120, {128, 128, 128, 255}, "half alpha over black");
}

TEST_F(RenderedCanvas, TextGlyphsAndOverlayLabelsLandInTheirBoxes) {
  // The glyph checks depend on a font from the machine, so the test stops here if it isn't
  // installed.
  ASSERT_TRUE(qv_test::Installed(qv_test::kChineseFont));
  auto* t = Box("label", 0, 200, 200, 260)->AddComponent<Text>();
  t->set_fontSize(40);
  t->set_color(Color::red());
  t->set_text("你好");
  GUI::BeginFrame();
  GUIStyle style;
  style.fontSize = 50;
  style.normal.textColor = Color::green();
  GUI::Label({0, 0, 200, 200}, "88", style);  // top-left of the screen, GUI space is y down

  FrameBuffer fb = Render();
  // Counts matching pixels in a half-open box, x1 and y1 excluded, by adding up the predicate's
  // true results.
  auto countIn = [&](int x0, int y0, int x1, int y1, auto pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(fb.GetPixel(x, y));
    return n;
  };
  // Antialiased edges blend towards the black background, so dimmer reds count too, but a trace of
  // green rules a pixel out. That keeps the text and the label apart.
  auto reddish = [](Color32 c) { return c.r > 100 && c.g == 0; };
  auto greenish = [](Color32 c) { return c.g > 100 && c.r == 0; };
  EXPECT_GT(countIn(0, 200, 100, 260, reddish), 100) << "Chinese glyphs drawn inside the text box";
  EXPECT_EQ(countIn(0, 0, kW, 200, reddish), 0) << "nothing of the text outside it";
  EXPECT_GT(countIn(0, kH - 70, 100, kH, greenish), 100) << "label at the top-left";
  EXPECT_EQ(countIn(0, 0, kW, kH - 80, greenish), 0);

  // Scaling the drawing transform moves the label.
  GUI::BeginFrame();
  // The shift is in GUI space: 200 right and 100 down. The label's top moves from y = 300 to y =
  // 200 in frame coordinates, so the band to search becomes 130 to 200.
  GUI::set_matrix(Matrix4x4::Translate({200, 100, 0}));
  GUI::Label({0, 0, 200, 200}, "88", style);
  fb = Render();
  EXPECT_EQ(countIn(0, kH - 70, 100, kH, greenish), 0);
  EXPECT_GT(countIn(200, kH - 170, 300, kH - 100, greenish), 100);
}

TEST_F(RenderedCanvas, FrameLoopDrawsAndCaptureReadsRgb) {
  Solid("white", 0, 0, 20, 10, Color::white());
  // WantFrame is not called here; the capture still has to deliver the pixels of the frame just
  // run.
  player_->RunFrame();
  auto shot = ScreenCapture::CaptureScreenshotAsTexture();
  ASSERT_EQ(shot->width(), kW);
  ASSERT_EQ(shot->height(), kH);
  EXPECT_EQ(shot->format(), TextureFormat::RGB24);
  EXPECT_EQ(shot->mipmapCount(), 1);
  EXPECT_EQ(shot->GetPixel(5, 5), Color::white());
  EXPECT_EQ(shot->GetPixel(25, 5), Color::black());
}

// The frame loop draws only a frame someone asked for; a reader of a skipped frame still gets its pixels.
TEST_F(RenderedCanvas, FrameLoopDrawsOnlyWantedFramesAndReadersCatchUp) {
  Image* box = Solid("box", 0, 0, 20, 10, Color::white());
  // The request has to come before RunFrame, because the loop decides during the frame whether to
  // draw.
  WantFrame();
  player_->RunFrame();
  ExpectPixel(Frame(), 5, 5, {255, 255, 255, 255}, "wanted frame, drawn at its drawing stage");

  box->set_color(Color::red());
  player_->RunFrame();
  // Frame() shows the buffer as it was last drawn, so it is still white. DrawnFrame() and the
  // capture draw the skipped frame first and therefore see red.
  ExpectPixel(Frame(), 5, 5, {255, 255, 255, 255}, "frame nobody asked for, not drawn");
  ExpectPixel(DrawnFrame(), 5, 5, {255, 0, 0, 255}, "the same frame, read");
  EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture()->GetPixel(5, 5), Color::red());

  box->set_color(Color::blue());
  WantFrame();
  player_->RunFrame();
  // Changed after the frame was drawn, so green would appear below only if reading drew the frame
  // a second time.
  box->set_color(Color::green());
  ExpectPixel(Frame(), 5, 5, {0, 0, 255, 255}, "wanted frame after the change");
  ExpectPixel(DrawnFrame(), 5, 5, {0, 0, 255, 255}, "a drawn frame is not drawn again on reading");
}

}  // namespace
}  // namespace engine::uitest
