/*
 * Renders a PicMixText line with an inline picture into a frame buffer and reads pixels back, to
 * show that the picture lands in the gap the text leaves. Text is red and the picture solid blue,
 * so the colour of a pixel tells which of the two drew it. Samples stay a unit inside the 30-unit
 * gap, clear of its edges.
 */
#include <gtest/gtest.h>

#include "engine/assets/sprite.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/ui_runtime.h"
#include "richtext/pic_mix_text.h"
#include "richtext/rich_sprites.h"
#include "tests/engine/ui/ui_scene.h"
#include "tests/support/system_files.h"

namespace {

class PicMixRendered : public engine::uitest::UiScene {
 protected:
  // Drops the test's sprite callback, and the texture it captured, before the scene is torn down.
  void TearDown() override {
    richtext::SetSpriteRequest({});
    UiScene::TearDown();
  }
};

TEST_F(PicMixRendered, IconFillsTheGapTheTextLeavesForIt) {
  ASSERT_TRUE(qv_test::Installed(qv_test::kChineseFont));
  auto tex = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, engine::Color::blue());
  // Answers within the request and ignores both names, so whatever picture is asked for gets the
  // blue sprite without a bundle.
  richtext::SetSpriteRequest([tex](const std::string&, const std::string&, richtext::SpriteArrival a) {
    a(engine::Sprite::Create(tex, {0, 0, 2, 2}, {0.5f, 0.5f}));
  });
  auto* text = Box("line", 0, 100, 300, 160)->AddComponent<PicMixText>();
  text->set_fontSize(30);
  text->set_color(engine::Color::red());
  text->set_text("AB<quad name=item_1 size=30 width=1 />CD");
  // The picture shows on a frame after the text is built, so one frame would not be enough to rely
  // on.
  player_->RunFrames(3);
  ASSERT_EQ(text->_picList.size(), 1u);
  const engine::Vector3 bl = text->_picList[0]._position;
  engine::FrameBuffer fb;
  engine::UIRuntime::RenderFrame(fb);
  // The text's origin is its bottom-left corner at (0, 100) on the screen.
  const int cx = static_cast<int>(bl.x + 15), cy = static_cast<int>(100 + bl.y + 15);
  // The centre is half the 30-unit side, 15, from the bottom-left corner on both axes.
  EXPECT_EQ(fb.GetPixel(cx, cy), (engine::Color32{0, 0, 255, 255})) << "icon centre at " << cx << "," << cy;
  EXPECT_EQ(fb.GetPixel(cx + 40, cy + 60), (engine::Color32{0, 0, 0, 255})) << "above the line";
  // The placeholder draws nothing of its own: the gap holds only the icon, no red.
  for (int x = static_cast<int>(bl.x) + 1; x < static_cast<int>(bl.x) + 29; x += 4)
    EXPECT_EQ(fb.GetPixel(x, cy).r, 0) << x;
}

}  // namespace
