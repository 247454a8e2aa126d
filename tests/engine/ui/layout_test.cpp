/*
 * Lays out real UI objects and compares the resulting rectangles and vertices with hand-computed
 * numbers. Layout groups are read after a forced canvas update, and the scroll rect is driven by
 * calling its drag handlers directly, without an event system. Text is checked through its vertex
 * lists, and the grid cell arithmetic needs no scene at all.
 */
#include <gtest/gtest.h>

#include "engine/ui/event_system.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_scene.h"
#include "tests/support/system_files.h"

namespace engine::uitest {
namespace {

class LayoutTest : public UiScene {
 protected:
  // Top-left corner of a child in its parent's rectangle, measured from the parent's top-left, y down.
  Vector2 TopLeftInParent(GameObject* child) {
    RectTransform* rt = Rt(child);
    Rect pr = rt->parentRect();
    Vector3 lp = rt->localPosition();
    Rect r = rt->rect();
    // Both tops are y up, so the child's top is subtracted from the parent's to get a distance
    // downwards.
    return {lp.x + r.xMin() - pr.xMin(), pr.yMax() - (lp.y + r.yMax())};
  }
};

TEST_F(LayoutTest, GroupsPlaceChildrenInOrder) {
  struct Case {
    const char* name;
    int kind;  // 0 vertical, 1 horizontal, 2 grid
    TextAnchor align;
    std::vector<Vector2> want;
  };
  // Children are 30 x 30 in a 200 x 100 box, with padding 5 left, 6 right, 3 top and 4 bottom.
  // Centred across, (189 - 30) / 2 + 5 = 84.5; lower-right, the row is 3 * 30 + 2 * 5 = 100 wide
  // and so starts at 194 - 100 = 94.
  const Case cases[] = {
      {"vertical, upper-left", 0, TextAnchor::UpperLeft, {{5, 3}, {5, 37}, {5, 71}}},
      {"vertical, centred across", 0, TextAnchor::UpperCenter, {{84.5f, 3}, {84.5f, 37}, {84.5f, 71}}},
      {"horizontal, lower-right", 1, TextAnchor::LowerRight, {{94, 66}, {129, 66}, {164, 66}}},
      {"grid, two per row", 2, TextAnchor::UpperLeft, {{5, 3}, {75, 3}, {5, 53}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* box = Box(c.name, 0, 0, 200, 100);
    LayoutGroup* g;
    if (c.kind == 0)
      g = box->AddComponent<VerticalLayoutGroup>(), static_cast<VerticalLayoutGroup*>(g)->spacing = 4;
    else if (c.kind == 1)
      g = box->AddComponent<HorizontalLayoutGroup>(), static_cast<HorizontalLayoutGroup*>(g)->spacing = 5;
    else {
      auto* grid = box->AddComponent<GridLayoutGroup>();
      grid->cellSize = {60, 40};
      grid->spacing = {10, 10};
      // The number of columns is not set, so two per row relies on the grid's default.
      grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
      g = grid;
    }
    g->padding = {5, 6, 3, 4};
    g->childAlignment = c.align;
    std::vector<GameObject*> kids;
    for (int i = 0; i < 3; ++i) kids.push_back(Box("kid", 0, 0, 30, 30, box->transform()));
    // No frame runs here, so the layout has to be forced before positions are read.
    Canvas::ForceUpdateCanvases();
    for (size_t i = 0; i < kids.size(); ++i) {
      Vector2 tl = TopLeftInParent(kids[i]);
      EXPECT_NEAR(tl.x, c.want[i].x, 1e-3f) << "child " << i;
      EXPECT_NEAR(tl.y, c.want[i].y, 1e-3f) << "child " << i;
    }
  }
}

TEST(GridCells, CellToLocalAndBack) {
  Grid g;
  g.cellSize = {2, 3, 0};
  g.cellGap = {0.5f, 1, 0};
  EXPECT_EQ(g.CellToLocal({0, 0, 0}), Vector3(0, 0, 0));
  // A cell's stride is size plus gap, (2.5, 4), while the centre adds half the size only; going
  // back floors, so y = -0.1 falls in row -1 and not 0.
  EXPECT_EQ(g.CellToLocal({2, -1, 0}), Vector3(5, -4, 0));
  EXPECT_EQ(g.GetCellCenterLocal({1, 1, 0}), Vector3(3.5f, 5.5f, 0));
  EXPECT_EQ(g.LocalToCell({5.1f, -0.1f, 0}), Vector3(2, -1, 0));
}

TEST_F(LayoutTest, ScrollRectDragsContentAndReportsNormalisedPosition) {
  GameObject* view = Box("view", 0, 0, 100, 100);
  GameObject* content = Box("content", 0, -300, 100, 100, view->transform());  // 400 tall, top aligned
  auto* sr = view->AddComponent<ScrollRect>();
  sr->content = Rt(content);
  sr->horizontal = false;
  sr->movementType = ScrollRect::MovementType::Clamped;
  std::vector<Vector2> reports;
  sr->onValueChanged.AddListener([&](Vector2 p) { reports.push_back(p); });
  EXPECT_NEAR(sr->normalizedPosition().y, 1, 1e-4f) << "top in view";

  PointerEventData e;
  e.position = {50, 20};
  sr->OnBeginDrag(e);
  e.position = {80, 170};  // up by 150: content scrolls towards its bottom
  // The content can travel 400 - 100 = 300, so 150 up leaves 1 - 150 / 300 = 0.5; the 30 px
  // sideways are ignored.
  sr->OnDrag(e);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NEAR(reports[0].y, 0.5f, 1e-4f);
  EXPECT_NEAR(reports[0].x, 0, 1e-4f) << "horizontal off and content fits";
  e.position = {80, 900};
  sr->OnDrag(e);
  EXPECT_NEAR(sr->normalizedPosition().y, 0, 1e-4f) << "clamped at the bottom";
  sr->OnEndDrag(e);

  sr->set_normalizedPosition({0, 0.25f});
  // 0.25 from the bottom is 0.75 * 300 = 225 away from the top position.
  EXPECT_NEAR(Rt(content)->anchoredPosition().y, -300 + 225, 1e-3f);
}

TEST_F(LayoutTest, TextVerticesFollowThePivotAndTheText) {
  ASSERT_TRUE(qv_test::Installed(qv_test::kChineseFont));
  GameObject* go = Box("t", 0, 0, 200, 100);
  auto* t = go->AddComponent<Text>();
  t->set_text("Hi");
  ASSERT_EQ(t->vertices().size(), 8u);
  float left = t->vertices()[3].position.x;  // bottom-left of 'H'
  Rt(go)->set_pivot({0.5f, 0.5f});
  EXPECT_NEAR(t->vertices()[3].position.x, left - 100, 1e-3f) << "origin moved from the left edge to the centre";
  t->set_text("<b>Hi</b>");
  // Every character keeps its quad, tags included, so the nine characters give the same counts
  // with rich text on or off.
  EXPECT_EQ(t->vertices().size(), 9u * 4);
  EXPECT_EQ(t->GetTriangleStream().size(), 9u * 6);
  t->set_supportRichText(false);
  EXPECT_EQ(t->vertices().size(), 9u * 4);
  EXPECT_EQ(t->anchorPivot(), Vector2(0, 1));
}

}  // namespace
}  // namespace engine::uitest
