// RecyclingScroller: a ScrollRect over a long list of rows that keeps live views only for the rows in
// sight. A data source answers the row count, each row's size along the scroll direction and the view
// of a row; views that leave the viewport are deactivated and kept for reuse by GetRowView.
//
// The content is a child the scroller makes (or the assigned `content`), anchored at the view's top
// (vertical) or left (horizontal) and as long as all rows plus `spacing` between them. Row offsets are
// prefix sums of the sizes read at ReloadData, so rows of any mix of sizes are placed exactly; a row is
// live while it overlaps the view widened by `lookAhead` on both sides (a row of size 0 never is,
// however many there are). The scroll position is the
// distance from the content's start to the view's start, in [0, ScrollSize()].
//
// A data source that is a Component is held weakly (a destroyed one counts as none); any other must
// outlive its use. A data source may call ReloadData from GetCellView: that call is dropped, as the
// rows are being rebuilt already. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class RecyclingScroller;

// The base of a row's view. `cellIdentifier` groups views that may stand in for each other: a
// recycled view is reused only for a template with the same identifier.
class RowView : public UIBehaviour {
 public:
  std::string cellIdentifier;
  int dataIndex = -1;  // the row shown; -1 while recycled
  int cellIndex = -1;
  bool active() const { return dataIndex >= 0; }
};

class RecyclingScrollerDataSource {
 public:
  virtual ~RecyclingScrollerDataSource() = default;
  virtual int GetNumberOfCells(RecyclingScroller& scroller) = 0;
  virtual float GetCellViewSize(RecyclingScroller& scroller, int dataIndex) = 0;
  // Usually scroller.GetRowView(template) and fill it; null leaves the row empty.
  virtual RowView* GetCellView(RecyclingScroller& scroller, int dataIndex, int cellIndex) = 0;
};

class RecyclingScroller : public ScrollRect {
 public:
  enum class ScrollDirection { Vertical = 0, Horizontal = 1 };
  ScrollDirection scrollDirection = ScrollDirection::Vertical;
  float spacing = 0;
  float lookAhead = 0;  // extra length beyond each end of the view kept live

  RecyclingScrollerDataSource* dataSource() const;
  void set_dataSource(RecyclingScrollerDataSource* source);

  // A recycled view made from a template with the template's identifier, else a new clone of the
  // template under the content. Null (after logging) for no template.
  RowView* GetRowView(RowView* templateView);
  // Asks the data source again for the count and sizes, then places the view at `scrollPositionFactor`
  // (0 start, 1 end) and rebuilds the live rows.
  void ReloadData(float scrollPositionFactor = 0);
  // Recycles every live row view and forgets the rows (the content shrinks to nothing).
  void ClearAll();
  // Destroys the views kept for reuse.
  void ClearRecycled();

  float ScrollPosition() const;
  // Clamped to [0, ScrollSize()]; stops any inertia.
  void SetScrollPosition(float position);
  // How far the content can scroll: its length minus the view's, at least 0.
  float ScrollSize() const;
  // Scroll position of the start of a row (0 for an index out of range).
  float GetScrollPositionForDataIndex(int dataIndex) const;
  int NumberOfCells() const { return static_cast<int>(sizes_.size()); }

  // Views of the rows in sight, in data order, and views made since the scroller started.
  std::vector<RowView*> ActiveRowViews() const;
  int RecycledCount() const { return static_cast<int>(recycled_.size()); }
  int CreatedCount() const { return created_; }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnContentMoved() override;
  // Deferred to LateUpdate: a size change in the middle of a reload would ask for rows of the old data.
  void OnRectTransformDimensionsChange() override { sizeChanged_ = true; }

 private:
  bool IsVertical() const { return scrollDirection == ScrollDirection::Vertical; }
  float ViewLength() const;
  RectTransform* EnsureContent();
  void LayoutContent();
  // Recycles rows out of range and asks for the rows newly in range.
  void RefreshActive();
  // Takes a view off its row; it stays active until Settle, so the same refresh can reuse it as is.
  void Recycle(RowView* v);
  void Settle();
  void Place(RowView* v, int dataIndex);

  RecyclingScrollerDataSource* source_ = nullptr;
  Ref<Component> sourceObject_;  // set when the data source is a component
  bool sourceIsComponent_ = false;
  std::vector<float> sizes_;
  std::vector<float> offsets_;  // start of each row along the content
  float contentLength_ = 0;
  std::vector<Ref<RowView>> active_;    // in data order
  std::vector<Ref<RowView>> leaving_;   // recycled in this refresh, still active
  std::vector<Ref<RowView>> recycled_;  // inactive
  int created_ = 0;
  bool refreshing_ = false;
  bool sizeChanged_ = false;
};

}  // namespace engine
