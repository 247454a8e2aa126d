/*
 * Positions child rectangles for rows, columns and grids, and maps grid cells to positions. Groups
 * that change are put on a static pending list; PerformPendingLayouts drains it by depth, and
 * SetLayout hands the active children and the padded area to Arrange, which sets each child
 * through PlaceChild. Parents go before children because a nested group's own rectangle may be set
 * by the group above it.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
std::vector<Ref<LayoutGroup>>& Pending() {
  static std::vector<Ref<LayoutGroup>> p;
  return p;
}

int Depth(const Transform* t) {
  int d = 0;
  for (; t; t = t->parent()) ++d;
  return d;
}

std::vector<RectTransform*> ActiveRectChildren(Transform* t) {
  std::vector<RectTransform*> out;
  for (Transform* ch : t->children()) {
    RectTransform* r = AsRect(ch);
    if (r && ch->gameObject()->activeSelf()) out.push_back(r);
  }
  return out;
}
}  // namespace

void LayoutGroup::SetDirty() { LayoutRebuilder::MarkLayoutForRebuild(this); }

void LayoutGroup::SetLayout() {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  // The area is measured from the parent's top-left corner with y down, as PlaceChild expects.
  Rect area{static_cast<float>(padding.left), static_cast<float>(padding.top), r.width - padding.left - padding.right,
            r.height - padding.top - padding.bottom};
  Arrange(ActiveRectChildren(rt), area);
}

void LayoutGroup::PlaceChild(RectTransform* child, Vector2 topLeft, Vector2 size) {
  RectLayout l = child->layout();
  l.anchorMin = l.anchorMax = {0, 1};
  l.sizeDelta = size;
  // Converts a top-left corner to the pivot's position, with y turned upwards: corner (10, 20),
  // size 100 x 40 and a centred pivot give (60, -40).
  l.anchoredPosition = {topLeft.x + size.x * l.pivot.x, -topLeft.y - size.y * (1 - l.pivot.y)};
  // Skipping equal layouts keeps a settled arrangement from reporting changes and marking groups
  // again.
  if (!(l == child->layout())) child->set_layout(l);
}

void HorizontalOrVerticalLayoutGroup::ArrangeAlong(const std::vector<RectTransform*>& children, Rect area,
                                                   bool vertical) {
  Vector2 align = TextAnchorPivot(childAlignment);
  // The anchor's y counts upwards while placement runs down, hence the 1 - align.y.
  float alongAlign = vertical ? 1 - align.y : align.x, acrossAlign = vertical ? align.x : 1 - align.y;
  float total = 0;
  for (RectTransform* c : children) total += vertical ? c->rect().height : c->rect().width;
  total += spacing * static_cast<float>(children.empty() ? 0 : children.size() - 1);
  float avail = vertical ? area.height : area.width, cross = vertical ? area.width : area.height;
  // Three children of 50 with spacing 10 total 170; centred in 300 they start at 65, 125 and 185.
  // If they don't fit, the slack is negative and centred children overflow both ends.
  float pos = (avail - total) * alongAlign;
  for (RectTransform* c : children) {
    Vector2 size = c->rect().size();
    float along = vertical ? size.y : size.x, across = vertical ? size.x : size.y;
    float off = (cross - across) * acrossAlign;
    Vector2 tl = vertical ? Vector2(area.x + off, area.y + pos) : Vector2(area.x + pos, area.y + off);
    PlaceChild(c, tl, size);
    pos += along + spacing;
  }
}

void GridLayoutGroup::Arrange(const std::vector<RectTransform*>& children, Rect area) {
  int n = static_cast<int>(children.size());
  if (n == 0) return;
  int cols, rows;
  auto fit = [](float avail, float cell, float gap) {
    // A row of k cells has k - 1 gaps, so one gap is added to the space before dividing: 320 wide
    // with cells of 100 and gaps of 10 gives 330 / 110 = 3. The small term absorbs rounding error,
    // and at least one cell is kept.
    return std::max(1, static_cast<int>(std::floor((avail + gap + 0.001f) / (cell + gap))));
  };
  if (constraint == Constraint::FixedColumnCount) {
    cols = std::max(1, constraintCount);
    // Division rounds up, so 7 children in 3 columns take 3 rows.
    rows = (n + cols - 1) / cols;
  } else if (constraint == Constraint::FixedRowCount) {
    rows = std::max(1, constraintCount);
    cols = (n + rows - 1) / rows;
  } else if (startAxis == Axis::Horizontal) {
    cols = std::min(n, fit(area.width, cellSize.x, spacing.x));
    rows = (n + cols - 1) / cols;
  } else {
    rows = std::min(n, fit(area.height, cellSize.y, spacing.y));
    cols = (n + rows - 1) / rows;
  }
  // Alignment uses the full block, so a short last row lines up with the rows above instead of
  // being aligned by itself.
  Vector2 used{cols * cellSize.x + (cols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
  Vector2 align = TextAnchorPivot(childAlignment);
  Vector2 start{area.x + (area.width - used.x) * align.x, area.y + (area.height - used.y) * (1 - align.y)};
  for (int i = 0; i < n; ++i) {
    // Child 4 lands in column 1, row 1 when filling rows of 3 columns, and in column 2, row 0 when
    // filling columns of 2 rows.
    int col = startAxis == Axis::Horizontal ? i % cols : i / rows;
    int row = startAxis == Axis::Horizontal ? i / cols : i % rows;
    Vector2 tl{start.x + col * (cellSize.x + spacing.x), start.y + row * (cellSize.y + spacing.y)};
    PlaceChild(children[static_cast<size_t>(i)], tl, cellSize);
  }
}

void LayoutRebuilder::MarkLayoutForRebuild(LayoutGroup* g) {
  for (const auto& r : Pending())
    if (r.get() == g) return;
  Pending().push_back(g);
}

static void RebuildBelow(Transform* t) {
  for (auto* g : t->gameObject()->GetComponents<LayoutGroup>())
    if (g->isActiveAndEnabled()) g->SetLayout();
  for (Transform* ch : t->children()) RebuildBelow(ch);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  if (rect) RebuildBelow(rect);
}

void LayoutRebuilder::PerformPendingLayouts() {
  // Placing children can mark nested groups; a few passes settle any realistic nesting.
  for (int pass = 0; pass < 8 && !Pending().empty(); ++pass) {
    std::vector<LayoutGroup*> groups;
    for (const auto& r : Pending())
      if (LayoutGroup* g = r.get(); g && g->isActiveAndEnabled()) groups.push_back(g);
    // Cleared before any placing, so marks made by SetLayout are kept for the next pass. Groups
    // left out as inactive mark themselves again when enabled.
    Pending().clear();
    std::stable_sort(groups.begin(), groups.end(),
                     [](LayoutGroup* a, LayoutGroup* b) { return Depth(a->transform()) < Depth(b->transform()); });
    for (LayoutGroup* g : groups) g->SetLayout();
  }
}

Vector3 Grid::CellToLocal(Vector3 cell) const {
  return {cell.x * (cellSize.x + cellGap.x), cell.y * (cellSize.y + cellGap.y), cell.z * (cellSize.z + cellGap.z)};
}

Vector3 Grid::CellToWorld(Vector3 cell) const { return transform()->TransformPoint(CellToLocal(cell)); }

Vector3 Grid::GetCellCenterLocal(Vector3 cell) const { return CellToLocal(cell) + cellSize * 0.5f; }

Vector3 Grid::LocalToCell(Vector3 local) const {
  auto axis = [](float v, float size, float gap) {
    float step = size + gap;
    // Floor sends negatives to the cell below: with step 1, -0.2 is in cell -1. A zero step, as z
    // has by default, yields 0 instead of a division by zero.
    return step > 0 ? std::floor(v / step) : 0.0f;
  };
  return {axis(local.x, cellSize.x, cellGap.x), axis(local.y, cellSize.y, cellGap.y),
          axis(local.z, cellSize.z, cellGap.z)};
}

}  // namespace engine
