/*
 * Shows a long list through a small set of row views that move between active_, leaving_ and
 * recycled_. ReloadData turns the row sizes into prefix sums and sets the scroll position, which
 * leads to RefreshActive; content movement and deferred size changes lead there too. RefreshActive
 * works out the rows in range, recycles the other views, asks the data source for the missing ones
 * and lets Settle switch off the views not taken back. While refreshing_ is up, a nested reload or
 * refresh returns without touching the lists.
 */
#include "engine/ui/recycling_scroller.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RecyclingScrollerDataSource* RecyclingScroller::dataSource() const {
  // source_ would dangle after its component is destroyed, so the weak reference is checked before
  // the raw pointer is handed out.
  if (sourceIsComponent_ && !sourceObject_) return nullptr;
  return source_;
}

void RecyclingScroller::set_dataSource(RecyclingScrollerDataSource* source) {
  source_ = source;
  auto* c = dynamic_cast<Component*>(source);
  sourceIsComponent_ = c != nullptr;
  sourceObject_ = c;
}

void RecyclingScroller::Awake() { EnsureContent(); }

RectTransform* RecyclingScroller::EnsureContent() {
  if (RectTransform* c = content.get()) return c;
  RectTransform* view = viewRect();
  if (!view) return nullptr;
  GameObject* go = GameObject::Create("Container", view);
  auto* rt = go->AddComponent<RectTransform>();
  content = rt;
  LayoutContent();
  return rt;
}

float RecyclingScroller::ViewLength() const {
  RectTransform* v = viewRect();
  if (!v) return 0;
  Rect r = v->rect();
  return IsVertical() ? r.height : r.width;
}

void RecyclingScroller::LayoutContent() {
  RectTransform* c = content.get();
  if (!c) return;
  RectLayout l = c->layout();
  // The offset along the scroll axis is the scroll position and has to survive the new layout;
  // just the cross axis is put back to 0.
  Vector2 at = l.anchoredPosition;
  if (IsVertical()) {
    // The anchors span the view's width, so a width delta of 0 means full width. Both sit at the
    // top edge, so the height delta is the content length itself.
    l.anchorMin = {0, 1};
    l.anchorMax = {1, 1};
    l.pivot = {0.5f, 1};
    l.anchoredPosition = {0, at.y};
    l.sizeDelta = {0, contentLength_};
  } else {
    l.anchorMin = {0, 0};
    l.anchorMax = {0, 1};
    l.pivot = {0, 0.5f};
    l.anchoredPosition = {at.x, 0};
    l.sizeDelta = {contentLength_, 0};
  }
  c->set_layout(l);
}

RowView* RecyclingScroller::GetRowView(RowView* templateView) {
  if (!templateView) {
    Log::Error("RecyclingScroller.GetRowView: no row view template");
    return nullptr;
  }
  // A view that left the view in this same refresh is still active: hand it over as it is.
  for (size_t i = leaving_.size(); i-- > 0;) {
    RowView* v = leaving_[i].get();
    // An empty reference does not stop here: it falls through to the erase, so the search also
    // clears out destroyed views it passes.
    if (v && v->cellIdentifier != templateView->cellIdentifier) continue;
    leaving_.erase(leaving_.begin() + static_cast<std::ptrdiff_t>(i));
    if (v) return v;
  }
  for (size_t i = recycled_.size(); i-- > 0;) {
    RowView* v = recycled_[i].get();
    if (v && v->cellIdentifier != templateView->cellIdentifier) continue;
    recycled_.erase(recycled_.begin() + static_cast<std::ptrdiff_t>(i));
    if (!v) continue;  // destroyed while kept
    v->gameObject()->SetActive(true);
    return v;
  }
  RowView* v = Instantiate(templateView, EnsureContent());
  if (!v) return nullptr;
  ++created_;
  v->gameObject()->SetActive(true);
  return v;
}

void RecyclingScroller::Recycle(RowView* v) {
  // With -1 the view reports itself as not active, which is how RefreshActive tells a free view
  // from one that already shows a row.
  v->dataIndex = -1;
  v->cellIndex = -1;
  leaving_.push_back(v);
}

void RecyclingScroller::Settle() {
  // Switching off waits for the end of the pass, so a view that changes rows within one refresh
  // does not have its game object toggled.
  for (auto& r : leaving_)
    if (RowView* v = r.get()) {
      v->gameObject()->SetActive(false);
      recycled_.push_back(v);
    }
  leaving_.clear();
}

void RecyclingScroller::Place(RowView* v, int i) {
  RectTransform* rt = v->rectTransform();
  RectTransform* c = content.get();
  if (!rt || !c) return;
  if (rt->parent() != c) rt->SetParent(c, false);
  RectLayout l = rt->layout();
  float at = offsets_[static_cast<size_t>(i)], size = sizes_[static_cast<size_t>(i)];
  if (IsVertical()) {
    l.anchorMin = {0, 1};
    l.anchorMax = {1, 1};
    l.pivot = {0.5f, 1};
    // Local y points up: a row that starts 120 along the content sits at y -120.
    l.anchoredPosition = {0, -at};
    l.sizeDelta = {0, size};
  } else {
    l.anchorMin = {0, 0};
    l.anchorMax = {0, 1};
    l.pivot = {0, 0.5f};
    l.anchoredPosition = {at, 0};
    l.sizeDelta = {size, 0};
  }
  rt->set_layout(l);
}

void RecyclingScroller::ReloadData(float scrollPositionFactor) {
  if (refreshing_) {
    Log::Warning("RecyclingScroller.ReloadData while rows are being built: ignored");
    return;
  }
  // The old views go to leaving_ before the new rows are requested, so GetRowView can hand them
  // straight back.
  for (auto& r : active_)
    if (RowView* v = r.get()) Recycle(v);
  active_.clear();
  sizes_.clear();
  offsets_.clear();
  contentLength_ = 0;
  EnsureContent();
  // The source's callbacks run while the offsets are half built; the flag makes a reload or
  // refresh started from them return at once.
  refreshing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{refreshing_};
  if (RecyclingScrollerDataSource* src = dataSource()) {
    int n = std::max(0, src->GetNumberOfCells(*this));
    sizes_.reserve(static_cast<size_t>(n));
    offsets_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      float s = std::max(0.0f, src->GetCellViewSize(*this, i));
      // Sizes 50, 0 and 30 with spacing 10 give offsets 0, 60 and 70 and a length of 100: an empty
      // row still gets its spacing, and none follows the last row.
      if (i > 0) contentLength_ += spacing;
      offsets_.push_back(contentLength_);
      sizes_.push_back(s);
      contentLength_ += s;
    }
  }
  // Has to drop before the scroll position is set, or RefreshActive would return without building
  // the rows.
  refreshing_ = false;
  sizeChanged_ = false;
  // The base class reads these two flags for drag, wheel and inertia, so they must follow the
  // scroll direction.
  horizontal = !IsVertical();
  vertical = IsVertical();
  LayoutContent();
  // The factor applies to the scrollable distance, not the length: content of 1000 in a view of
  // 400 at 0.5 starts at 300.
  SetScrollPosition(std::clamp(scrollPositionFactor, 0.0f, 1.0f) * ScrollSize());
  // Matters when there is no content: SetScrollPosition then returns early and the old views are
  // still in leaving_.
  Settle();
}

void RecyclingScroller::ClearAll() {
  for (auto& r : active_)
    if (RowView* v = r.get()) Recycle(v);
  active_.clear();
  sizes_.clear();
  offsets_.clear();
  contentLength_ = 0;
  LayoutContent();
  SetScrollPosition(0);
  Settle();
}

void RecyclingScroller::ClearRecycled() {
  for (auto& r : recycled_)
    if (RowView* v = r.get()) Destroy(v->gameObject());
  recycled_.clear();
}

float RecyclingScroller::ScrollPosition() const {
  RectTransform* c = content.get();
  if (!c) return 0;
  // Scrolling forward moves vertical content up, towards positive y, but horizontal content left,
  // towards negative x.
  return IsVertical() ? c->anchoredPosition().y : -c->anchoredPosition().x;
}

float RecyclingScroller::ScrollSize() const { return std::max(0.0f, contentLength_ - ViewLength()); }

void RecyclingScroller::SetScrollPosition(float position) {
  StopMovement();
  RectTransform* c = EnsureContent();
  if (!c) return;
  position = std::clamp(position, 0.0f, ScrollSize());
  Vector2 at = c->anchoredPosition();
  if (IsVertical())
    at.y = position;
  else
    at.x = -position;
  MoveContent(at, false);
  // MoveContent ignores a tiny move and then raises no OnContentMoved, yet the rows may have
  // changed, so the refresh is also run directly.
  RefreshActive();
}

float RecyclingScroller::GetScrollPositionForDataIndex(int dataIndex) const {
  if (dataIndex < 0 || dataIndex >= NumberOfCells()) return 0;
  return offsets_[static_cast<size_t>(dataIndex)];
}

std::vector<RowView*> RecyclingScroller::ActiveRowViews() const {
  std::vector<RowView*> out;
  for (auto& r : active_)
    if (RowView* v = r.get()) out.push_back(v);
  return out;
}

void RecyclingScroller::OnContentMoved() { RefreshActive(); }

void RecyclingScroller::LateUpdate() {
  ScrollRect::LateUpdate();
  if (!sizeChanged_) return;
  sizeChanged_ = false;
  RefreshActive();
}

void RecyclingScroller::RefreshActive() {
  if (refreshing_) return;
  refreshing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{refreshing_};
  int n = NumberOfCells();
  float start = ScrollPosition() - lookAhead;
  float end = ScrollPosition() + ViewLength() + lookAhead;
  // Row ends never decrease, so both ends of the live range are binary searches.
  auto rowEnd = [&](int i) { return offsets_[static_cast<size_t>(i)] + sizes_[static_cast<size_t>(i)]; };
  int first = 0, last = n;
  // Finds the first row that ends after start. With rows of 50, no spacing, a view of 100 and
  // position 75, row 0 ends at 50 and row 1 at 100, so first is 1.
  while (first < last) {
    int mid = (first + last) / 2;
    if (rowEnd(mid) <= start)
      first = mid + 1;
    else
      last = mid;
  }
  // The last row that starts before end. In the same example end is 175 and row 4, at 200, is the
  // first start not below it, so last is 3. With no rows the result is -1, an empty range.
  last = static_cast<int>(std::lower_bound(offsets_.begin(), offsets_.end(), end) - offsets_.begin()) - 1;
  std::vector<Ref<RowView>> kept;
  std::vector<RowView*> byRow(static_cast<size_t>(std::max(0, last - first + 1)), nullptr);
  for (auto& r : active_) {
    RowView* v = r.get();
    if (!v) continue;
    // A row keeps one view; a second view with the same index is recycled like one out of range.
    if (v->dataIndex >= first && v->dataIndex <= last && !byRow[static_cast<size_t>(v->dataIndex - first)])
      byRow[static_cast<size_t>(v->dataIndex - first)] = v;
    else
      Recycle(v);
  }
  RecyclingScrollerDataSource* src = dataSource();
  // Runs after the recycling above, so the views just freed are available to GetRowView. Going up
  // by index also keeps active_ in data order.
  for (int i = first; i <= last; ++i) {
    RowView*& v = byRow[static_cast<size_t>(i - first)];
    if (!v && src && sizes_[static_cast<size_t>(i)] > 0) {
      v = src->GetCellView(*this, i, i);
      // A view that still has a row index belongs to another row; accepting it would move it away
      // from there, so this row stays empty instead.
      if (v && v->active()) {
        Log::Error("RecyclingScroller: the data source gave row " + std::to_string(i) + " a view already showing row " +
                   std::to_string(v->dataIndex));
        v = nullptr;
      }
      if (v) {
        v->dataIndex = i;
        v->cellIndex = i;
        Place(v, i);
      }
    }
    if (v) kept.emplace_back(v);
  }
  active_ = std::move(kept);
  Settle();
}

}  // namespace engine
