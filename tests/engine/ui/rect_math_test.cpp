/*
 * Checks the anchor arithmetic of rectmath on plain RectLayout values, with no scene. A layout
 * lists anchor min, anchor max, anchored position, size delta and pivot; size is the anchor span
 * times the parent's size plus the delta, and the offsets are the corners' distances from their
 * anchors. One table covers the functions that read a layout, and the remaining tests change one
 * and check what must stay put.
 */
#include "engine/ui/rect_math.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

void ExpectVec(Vector2 got, Vector2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

struct PlacementCase {
  const char* name;
  RectLayout layout;
  Vector2 parentSize;
  Vector2 parentPivot;
  Rect wantLocal;  // rect in own space
  // Relative to the parent's pivot, not its lower-left corner.
  Vector2 wantPivotInParent;
  Vector2 wantOffsetMin, wantOffsetMax;
};

TEST(RectMath, PlacementInParent) {
  // For the horizontal stretch case in a 200 x 100 parent: width is 200 - 40 = 160, and half the
  // delta gives offsetMin.x = 20 and offsetMax.x = -20; height 30 around y = 10 gives -5 and 25.
  const PlacementCase cases[] = {
      {"centred fixed size",
       {{.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {.5f, .5f}},
       {400, 300},
       {.5f, .5f},
       {-50, -25, 100, 50},
       {0, 0},
       {-50, -25},
       {50, 25}},
      {"stretched with zero delta fills the parent",
       {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {.5f, .5f}},
       {400, 300},
       {.5f, .5f},
       {-200, -150, 400, 300},
       {0, 0},
       {0, 0},
       {0, 0}},
      {"stretched with negative delta is inset",
       {{0, 0}, {1, 1}, {0, 0}, {-20, -10}, {.5f, .5f}},
       {400, 300},
       {.5f, .5f},
       {-190, -145, 380, 290},
       {0, 0},
       {10, 5},
       {-10, -5}},
      {"bottom-left anchor, bottom-left pivot",
       {{0, 0}, {0, 0}, {10, 20}, {30, 40}, {0, 0}},
       {400, 300},
       {.5f, .5f},
       {0, 0, 30, 40},
       {-190, -130},
       {10, 20},
       {40, 60}},
      {"top-right anchor, pivot at top-right",
       {{1, 1}, {1, 1}, {-5, -5}, {50, 20}, {1, 1}},
       {200, 100},
       {0, 0},
       {-50, -20, 50, 20},
       {195, 95},
       {-55, -25},
       {-5, -5}},
      {"horizontal stretch only",
       {{0, .5f}, {1, .5f}, {0, 10}, {-40, 30}, {.5f, .5f}},
       {200, 100},
       {.5f, .5f},
       {-80, -15, 160, 30},
       {0, 10},
       {20, -5},
       {-20, 25}},
      {"parent with off-centre pivot",
       {{.5f, .5f}, {.5f, .5f}, {0, 0}, {10, 10}, {.5f, .5f}},
       {200, 100},
       {0, 1},
       {-5, -5, 10, 10},
       {100, -50},
       {-5, -5},
       {5, 5}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The parent's rectangle puts its pivot at the origin: pivot (0, 1) and size 200 x 100 give x
    // 0..200 and y -100..0, whose centre is (100, -50).
    Rect parent{-c.parentPivot.x * c.parentSize.x, -c.parentPivot.y * c.parentSize.y, c.parentSize.x, c.parentSize.y};
    Rect local = rectmath::LocalRect(c.layout, c.parentSize);
    EXPECT_NEAR(local.x, c.wantLocal.x, 1e-4f);
    EXPECT_NEAR(local.y, c.wantLocal.y, 1e-4f);
    EXPECT_NEAR(local.width, c.wantLocal.width, 1e-4f);
    EXPECT_NEAR(local.height, c.wantLocal.height, 1e-4f);
    ExpectVec(rectmath::PivotInParent(c.layout, parent), c.wantPivotInParent, "pivot in parent");
    ExpectVec(rectmath::OffsetMin(c.layout), c.wantOffsetMin, "offsetMin");
    ExpectVec(rectmath::OffsetMax(c.layout), c.wantOffsetMax, "offsetMax");
    Vector2 back = rectmath::AnchoredPositionFor(c.layout, parent, c.wantPivotInParent);
    ExpectVec(back, c.layout.anchoredPosition, "anchored position round trip");
  }
}

TEST(RectMath, SettingOneOffsetKeepsTheOtherCorner) {
  struct Case {
    const char* name;
    Vector2 pivot;
  };
  for (const Case& c : {Case{"centre pivot", {.5f, .5f}}, Case{"corner pivot", {0, 1}}, Case{"odd", {.2f, .7f}}}) {
    SCOPED_TRACE(c.name);
    RectLayout l{{0, 0}, {1, 1}, {3, 4}, {10, 20}, c.pivot};
    Vector2 keepMax = rectmath::OffsetMax(l);
    // Moving one corner has to change both size delta and anchored position. With the centre pivot
    // the corners start at (-2, -6) and (8, 14); min (7, -2) makes the delta (1, 16) and the
    // position (7.5, 6).
    rectmath::SetOffsetMin(l, {7, -2});
    ExpectVec(rectmath::OffsetMin(l), {7, -2}, "new min");
    ExpectVec(rectmath::OffsetMax(l), keepMax, "max kept");
    Vector2 keepMin = rectmath::OffsetMin(l);
    rectmath::SetOffsetMax(l, {-9, 1});
    ExpectVec(rectmath::OffsetMax(l), {-9, 1}, "new max");
    ExpectVec(rectmath::OffsetMin(l), keepMin, "min kept");
  }
}

// A stretched rect that copies its parent's size as size delta, then gets insets: the sub-root case of
// the UI manager (offsets (107, 0) and (-107, 0) in a 1024-wide root give an 810-wide box).
TEST(RectMath, InsetAfterCopiedSizeDelta) {
  RectLayout l{{0, 0}, {1, 1}, {0, 0}, {1024, 768}, {.5f, .5f}};
  EXPECT_FLOAT_EQ(rectmath::Size(l, {1024, 768}).x, 2048);
  rectmath::SetOffsetMin(l, {107, 0});
  // The copied delta put the x offsets at -512 and 512; replacing both gives a delta of -214, and
  // 1024 - 214 = 810.
  rectmath::SetOffsetMax(l, {-107, 0});
  Vector2 size = rectmath::Size(l, {1024, 768});
  EXPECT_FLOAT_EQ(size.x, 810);
  EXPECT_FLOAT_EQ(size.y, 768);
  ExpectVec(l.anchoredPosition, {0, 0}, "stays centred");
}

TEST(RectMath, SizeWithCurrentAnchorsAndPivotChange) {
  RectLayout l{{0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {.5f, .5f}};
  // The second argument is the axis, 0 for width and 1 for height. The anchors span 100 x 100 of
  // the parent, so the deltas are 30 - 100 and 40 - 100.
  rectmath::SetSizeWithCurrentAnchors(l, 0, 30, {200, 100});
  rectmath::SetSizeWithCurrentAnchors(l, 1, 40, {200, 100});
  ExpectVec(rectmath::Size(l, {200, 100}), {30, 40}, "size");
  ExpectVec(l.sizeDelta, {-70, -60}, "delta");

  RectLayout m{{.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {.5f, .5f}};
  Vector2 minBefore = rectmath::OffsetMin(m);
  // The box stays and the reference point moves, so the anchored position becomes the old
  // lower-left corner.
  rectmath::SetPivotKeepingPlace(m, {0, 0});
  ExpectVec(rectmath::OffsetMin(m), minBefore, "corner stays");
  ExpectVec(m.anchoredPosition, {-50, -25}, "pivot moved to the corner");
}

}  // namespace
}  // namespace engine
