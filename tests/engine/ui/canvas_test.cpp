/*
 * Checks how screen pixels, canvas units and world positions turn into one another, through scale
 * factors, anchors, reparenting and cameras. The scaler table runs without a scene, and the other
 * tests place their rectangles on the canvas of the shared fixture. Tests that change scaler or
 * canvas settings call ForceUpdateCanvases before they read the resulting sizes and positions.
 * Positions are compared with a small tolerance, since they pass through chains of float
 * transforms.
 */
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform_utility.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine::uitest {
namespace {

TEST(CanvasScaler, FactorsAtScreenShapes) {
  struct Case {
    const char* name;
    float w, h, match, want;
  };
  // The expected factor is (w / 1080)^(1 - match) * (h / 1920)^match. For 2160 x 1920 at 0.5 the
  // ratios are 2 and 1, giving sqrt(2), where a linear mean would give 1.5.
  const Case cases[] = {
      {"reference size", 1080, 1920, 0.5f, 1.0f},
      {"half size, any weight", 540, 960, 0.3f, 0.5f},
      {"tall phone matching width", 1080, 2400, 0, 1.0f},
      {"tall phone matching height", 1080, 2400, 1, 1.25f},
      {"tall phone at 0.71", 1080, 2400, 0.71f, 1.171635f},  // 2^(0.71 * log2 1.25)
      {"wide screen halfway (log blend, not linear)", 2160, 1920, 0.5f, 1.4142135f},
      {"landscape on a portrait reference", 1920, 1080, 0.5f, 1.0f},  // sqrt(16/9 * 9/16)
  };
  CanvasScaler s;
  s.referenceResolution = {1080, 1920};
  for (const Case& c : cases) {
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ComputeScaleFactor(c.w, c.h), c.want, 1e-4f) << c.name;
  }
  s.uiScaleMode = ScaleMode::ConstantPixelSize;
  s.scaleFactor = 2;
  EXPECT_EQ(s.ComputeScaleFactor(1080, 2400), 2) << "constant pixel size ignores the screen";
}

class CanvasTest : public UiScene {};

TEST_F(CanvasTest, ScalerSizesTheRootRectangle) {
  auto* scaler = canvasGo_->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {800, 600};
  scaler->matchWidthOrHeight = 1;  // 300 / 600 = 0.5
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(canvas_->scaleFactor, 0.5f);
  // The root rectangle is measured in canvas units, the screen size divided by the factor: a
  // height of 300 / 0.5 = 600, and likewise 800 for the width.
  Rect r = Rt(canvasGo_)->rect();
  EXPECT_FLOAT_EQ(r.width, 800);
  EXPECT_FLOAT_EQ(r.height, 600);
  // Overlay: the canvas's corners are the screen's corners.
  auto corners = Rt(canvasGo_)->GetWorldCorners();
  EXPECT_NEAR(corners[0].x, 0, 1e-3f);
  EXPECT_NEAR(corners[2].x, kW, 1e-3f);
  EXPECT_NEAR(corners[2].y, kH, 1e-3f);
}

TEST_F(CanvasTest, StretchedChildFollowsTheParentWhenItResizes) {
  GameObject* panel = Box("panel", 0, 0, 100, 100);
  GameObject* bar = GameObject::Create("bar", panel->transform());
  auto* rt = bar->AddComponent<RectTransform>();
  // Anchors at both ends of the parent's top edge make the width follow the parent, so sizeDelta.x
  // is added to the parent's width, while sizeDelta.y is the plain height because both anchors
  // share one y.
  rt->set_anchorMin({0, 1});
  rt->set_anchorMax({1, 1});
  rt->set_pivot({0.5f, 1});
  rt->set_sizeDelta({-10, 20});
  rt->set_anchoredPosition({0, -5});
  // Resizing comes after the child is laid out, and the corners are read with no canvas update
  // between, so they must reflect the new parent at once. The width becomes 200 - 10 = 190, from x
  // 5 to 195, and the bottom edge lies at 45 - 20 = 25.
  Rt(panel)->set_sizeDelta({200, 50});
  auto c = rt->GetWorldCorners();
  EXPECT_NEAR(c[1].x, 5, 1e-3f);   // top-left x: inset by half the negative delta
  EXPECT_NEAR(c[1].y, 45, 1e-3f);  // 5 below the parent's top edge (50)
  EXPECT_NEAR(c[2].x, 195, 1e-3f);
  EXPECT_NEAR(c[0].y, 25, 1e-3f);
}

TEST_F(CanvasTest, ReparentingKeepsWorldPlacementOrAnchoredValues) {
  GameObject* a = Box("a", 10, 10, 110, 110);
  GameObject* b = Box("b", 200, 100, 300, 200);
  // The box is given relative to its parent, so its corner at (20, 30) inside a lies at (30, 40)
  // on the canvas.
  GameObject* child = Box("child", 20, 30, 40, 50, a->transform());
  Vector3 world = child->transform()->position();

  child->transform()->SetParent(b->transform(), true);
  EXPECT_NEAR(child->transform()->position().x, world.x, 1e-3f);
  EXPECT_NEAR(child->transform()->position().y, world.y, 1e-3f);
  EXPECT_NEAR(Rt(child)->anchoredPosition().x, 30 - 200, 1e-3f);
  EXPECT_NEAR(Rt(child)->anchoredPosition().y, 40 - 100, 1e-3f);

  // With false the anchored values stay and the world position changes: -170 measured from a's
  // corner at 10 puts the child at x -160.
  child->transform()->SetParent(a->transform(), false);
  EXPECT_NEAR(Rt(child)->anchoredPosition().x, -170, 1e-3f) << "anchored values kept";
  EXPECT_NEAR(child->transform()->position().x, 10 - 170, 1e-3f) << "so the object moved with its new parent";
}

TEST_F(CanvasTest, ScreenPointToLocalPointWithOrthographicCamera) {
  GameObject* camGo = GameObject::Create("GUICamera");
  auto* cam = camGo->AddComponent<Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 1.5f;  // 3 world units over 300 pixels
  camGo->transform()->set_position({0, 0, -10});
  canvas_->renderMode = RenderMode::ScreenSpaceCamera;
  canvas_->worldCamera = cam;
  canvas_->planeDistance = 5;
  Canvas::ForceUpdateCanvases();

  // The camera stands at z -10 and the plane lies 5 in front of it. The scale of 0.01 on the next
  // line is 3 world units / 300 pixels, so one canvas unit covers one pixel.
  EXPECT_NEAR(canvasGo_->transform()->position().z, -5, 1e-4f);
  EXPECT_NEAR(canvasGo_->transform()->localScale().x, 0.01f, 1e-6f);
  Vector3 s = cam->WorldToScreenPoint(canvasGo_->transform()->position());
  EXPECT_NEAR(s.x, kW / 2.0f, 1e-3f);
  EXPECT_NEAR(s.y, kH / 2.0f, 1e-3f);
  EXPECT_NEAR(s.z, 5, 1e-4f);

  GameObject* box = Box("box", 100, 100, 200, 150);
  Vector2 local;
  // The result is relative to the box's own origin at (100, 100), hence (50, 20) for the screen
  // point (150, 120).
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(Rt(box), {150, 120}, cam, local));
  EXPECT_NEAR(local.x, 50, 1e-2f);
  EXPECT_NEAR(local.y, 20, 1e-2f);
  Vector3 back = cam->ScreenToWorldPoint({150, 120, 5});
  EXPECT_NEAR(cam->WorldToScreenPoint(back).x, 150, 1e-3f);

  Destroy(camGo);
  player_->RunFrame();
  // The canvas still has worldCamera assigned from above; eventCamera() must report null without
  // anyone resetting that field.
  EXPECT_EQ(canvas_->eventCamera(), nullptr) << "a destroyed camera counts as none";
}

TEST_F(CanvasTest, PerspectiveCameraRayThroughCentreRunsForward) {
  GameObject* camGo = GameObject::Create("cam");
  auto* cam = camGo->AddComponent<Camera>();
  cam->fieldOfView = 90;
  Ray r = cam->ScreenPointToRay({kW / 2.0f, kH / 2.0f, 0});
  EXPECT_NEAR(r.direction.z, 1, 1e-5f);
  Vector3 corner = cam->ScreenToWorldPoint({kW, kH, 2});
  // At depth 2 with a 90 degree vertical field of view, the top edge is 2 units above the centre.
  // The horizontal reach is that height times the screen's aspect ratio.
  EXPECT_NEAR(corner.y, 2, 1e-4f);  // tan(45) * 2
  EXPECT_NEAR(corner.x, 2 * kW / static_cast<float>(kH), 1e-4f);
}

}  // namespace
}  // namespace engine::uitest
