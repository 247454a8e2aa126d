// Layout groups place the active RectTransform children of their object: in a row
// (HorizontalLayoutGroup), a column (VerticalLayoutGroup) or a grid of equal cells (GridLayoutGroup).
// Children keep their own sizes (grid cells excepted) and get top-left anchors. Groups mark themselves
// dirty when enabled, resized or when their children change; the frame's layout step (or
// LayoutRebuilder) places them, parents before children.
//
// Grid (a separate concept): the cell-to-local-position mapping of a regular grid of cells.
// Main thread only.
#pragma once
#include "engine/math/math.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class RectTransform;

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public UIBehaviour {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  void SetDirty();
  // Places the children now.
  void SetLayout();

  void OnRectTransformDimensionsChange() override { SetDirty(); }
  void OnTransformChildrenChanged() override { SetDirty(); }

 protected:
  void OnEnable() override { SetDirty(); }
  virtual void Arrange(const std::vector<RectTransform*>& children, Rect area) = 0;
  // Puts a child's top-left corner at `topLeft` (relative to the parent rectangle's top-left, y down).
  static void PlaceChild(RectTransform* child, Vector2 topLeft, Vector2 size);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;

 protected:
  void ArrangeAlong(const std::vector<RectTransform*>& children, Rect area, bool vertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 protected:
  void Arrange(const std::vector<RectTransform*>& c, Rect area) override { ArrangeAlong(c, area, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 protected:
  void Arrange(const std::vector<RectTransform*>& c, Rect area) override { ArrangeAlong(c, area, true); }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  Axis startAxis = Axis::Horizontal;  // fill rows first (Horizontal) or columns first
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

 protected:
  void Arrange(const std::vector<RectTransform*>& children, Rect area) override;
};

class LayoutRebuilder {
 public:
  static void MarkLayoutForRebuild(LayoutGroup* g);
  // Places the groups on `rect` and below it now.
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
  static void PerformPendingLayouts();
};

class Grid : public Behaviour {
 public:
  Vector3 cellSize{1, 1, 0};
  Vector3 cellGap{0, 0, 0};

  // Local position of the cell's lower-left corner.
  Vector3 CellToLocal(Vector3 cell) const;
  Vector3 CellToWorld(Vector3 cell) const;
  Vector3 GetCellCenterLocal(Vector3 cell) const;
  // The cell containing a local position (components floored).
  Vector3 LocalToCell(Vector3 local) const;
};

}  // namespace engine
