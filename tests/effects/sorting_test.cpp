// QvRenderQueue and QvRenderQueueUI: renderers put among the UI canvases by layer and order.
#include <gtest/gtest.h>

#include "effects/qv_render_queue.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "tests/effects/effects_fixture.h"

namespace effectstest {
namespace {

constexpr engine::Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// Sets up canvases and an effect quad whose overlap shows the sorting: layers are compared first,
// then the order within a layer.
class Sorting : public RenderedScene {
 protected:
  // The fixture's canvas at order 20 on "UI" in red over the whole screen; another at order 40 on
  // "UI" in blue over the right half; a green effect quad straddling both halves.
  void Canvases() {
    canvas_->set_sortingLayerName("UI");
    canvas_->sortingOrder = 20;
    Box("red", 0, 0, kW, kH)->AddComponent<engine::Image>()->set_color(engine::Color::red());
    GameObject* topGo = GameObject::Create("top");
    auto* top = topGo->AddComponent<engine::Canvas>();
    top->renderMode = engine::RenderMode::ScreenSpaceOverlay;
    top->set_sortingLayerName("UI");
    top->sortingOrder = 40;
    engine::Canvas::ForceUpdateCanvases();
    // As wide as the screen but moved right by half of it, so its left edge falls on the middle
    // and the rest hangs off the screen.
    Box("blue", kW / 2.0f, 0, kW, kH, topGo->transform())->AddComponent<engine::Image>()->set_color(engine::Color::blue());
    engine::Canvas::ForceUpdateCanvases();
  }
  engine::MeshRenderer* Effect() {
    auto m = Mat();
    m->set_color(engine::Color::green());
    return Quad("fx", 0, 0, 1, m);
  }
  // The effect quad spans x 150 to 250 and the blue begins at 200, so both pixels lie on the quad,
  // one on each side of the blue edge.
  std::pair<engine::Color32, engine::Color32> LeftRight() {
    engine::FrameBuffer fb = Render();
    return {fb.GetPixel(180, 150), fb.GetPixel(220, 150)};
  }
};

TEST_F(Sorting, UiQueuePutsTheEffectBetweenTwoCanvases) {
  Canvases();
  engine::MeshRenderer* fx = Effect();
  EXPECT_EQ(LeftRight(), std::pair(kRed, kBlue)) << "on Default the effect is under both";
  GameObject* sorter = GameObject::Create("sorter");
  // Kept inactive until go is set, so the first run already has its target.
  sorter->SetActive(false);
  auto* q = sorter->AddComponent<QvRenderQueueUI>();
  q->go = fx->gameObject();
  sorter->SetActive(true);
  Frames(1);
  EXPECT_EQ(fx->sortingLayerName(), "UI");
  // The default order of 30 falls between the canvases' 20 and 40, so the quad covers the red and
  // stays under the blue.
  EXPECT_EQ(fx->sortingOrder, 30);
  EXPECT_EQ(LeftRight(), std::pair(kGreen, kBlue));
  EXPECT_FALSE(q->enabled()) << "runs only once";
  // 50 is above both canvases. A queue still at work would put it back to 30 and the right pixel
  // would be blue again.
  fx->sortingOrder = 50;
  Frames(1);
  EXPECT_EQ(LeftRight(), std::pair(kGreen, kGreen)) << "switched off, it no longer resorts";
}

TEST_F(Sorting, QueueSortsItsOwnRendererOnDefault) {
  // Each case runs one frame, overwrites the order with 99 and runs another: 99 is kept if the
  // queue has switched off or has nothing to sort, and becomes 11 again if it sorts every frame.
  struct Case {
    const char* what;
    bool material, runOnlyOnce;
    int wantOrder;  // after the renderer's order is set to 99 behind its back
    bool enabledAfter;
  } cases[] = {
      {"once", true, true, 99, false},
      {"every frame", true, false, 11, true},
      {"no material: left alone", false, false, 99, true},
  };
  for (const Case& c : cases) {
    engine::MeshRenderer* r = Effect();
    if (!c.material) r->set_sharedMaterial(nullptr);
    // Begins on another layer than the queue's, so the move to Default can be seen; without a
    // material it must stay on UI at order 0.
    r->set_sortingLayerName("UI");
    r->gameObject()->SetActive(false);
    auto* q = r->gameObject()->AddComponent<QvRenderQueue>();
    q->runOnlyOnce = c.runOnlyOnce;
    r->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_EQ(r->sortingLayerName(), c.material ? "Default" : "UI") << c.what;
    EXPECT_EQ(r->sortingOrder, c.material ? 11 : 0) << c.what;
    r->sortingOrder = 99;
    Frames(1);
    EXPECT_EQ(r->sortingOrder, c.wantOrder) << c.what;
    EXPECT_EQ(q->enabled(), c.enabledAfter) << c.what;
    engine::DestroyImmediate(r->gameObject());
  }
}

}  // namespace
}  // namespace effectstest
