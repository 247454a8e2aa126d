/*
 * Drives RecyclingScroller with a fake data source and checks which rows are live, where they sit
 * and how views are reused. A test fills rows.sizes and calls ReloadData(); the scroller then asks
 * the source for count, sizes and views, and the source gets each view from the scroller's own
 * pool through GetRowView(). After that SetScrollPosition() or simulated input moves the content,
 * and Live() gives the data indices on screen. The ScrollMotion tests cover a plain ScrollRect,
 * whose velocity and spring need frames to run.
 */
#include "engine/ui/recycling_scroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_simulator.h"
#include "engine/ui/ui_types.h"
#include "tests/engine/ui/ui_scene.h"

namespace engine::uitest {
namespace {

// Rows of the given sizes, each view a clone of one template.
struct Rows : RecyclingScrollerDataSource {
  std::vector<float> sizes;
  RowView* templ = nullptr;
  std::vector<int> asked;  // data indices whose view was asked for, in order
  // Runs in the middle of a reload, which lets a test call back into the scroller from there.
  std::function<void(RecyclingScroller&)> onView;

  int GetNumberOfCells(RecyclingScroller&) override { return static_cast<int>(sizes.size()); }
  float GetCellViewSize(RecyclingScroller&, int i) override { return sizes[static_cast<size_t>(i)]; }
  RowView* GetCellView(RecyclingScroller& s, int i, int) override {
    asked.push_back(i);
    if (onView) onView(s);
    return s.GetRowView(templ);
  }
};

class Scroller : public UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    RegisterUiTypes();
    GameObject* view = ImageBox("list", 0, 0, 200, 300);
    list = view->AddComponent<RecyclingScroller>();
    GameObject* t = Box("row", 0, 0, 200, 10);
    t->AddComponent<Image>();
    rows.templ = t->AddComponent<RowView>();
    // The template itself stays hidden; GetRowView() hands out its clones active.
    t->SetActive(false);
    list->set_dataSource(&rows);
  }
  // 500 rows of 30, 50 and 70 in turn.
  void Mixed500() {
    rows.sizes.clear();
    for (int i = 0; i < 500; ++i) rows.sizes.push_back(30.0f + static_cast<float>(i % 3) * 20);
  }
  std::vector<int> Live() const {
    std::vector<int> out;
    for (RowView* v : list->ActiveRowViews()) out.push_back(v->dataIndex);
    return out;
  }
  float Y() const { return list->ScrollPosition(); }

  RecyclingScroller* list = nullptr;
  Rows rows;
};

TEST_F(Scroller, RowsOfMixedSizesSitAtTheirPrefixSums) {
  rows.sizes = {40, 100, 60, 25, 200};
  list->spacing = 5;
  list->ReloadData();
  EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2, 3, 4})) << "the first four reach 240, the fifth starts at 245";
  // Each start is the sum of the sizes before it plus 5 per gap: 40 + 5 = 45, then 45 + 100 + 5 =
  // 150.
  const float starts[] = {0, 45, 150, 215, 245};
  for (RowView* v : list->ActiveRowViews()) {
    SCOPED_TRACE(v->dataIndex);
    RectTransform* rt = v->rectTransform();
    EXPECT_FLOAT_EQ(rt->anchoredPosition().y, -starts[v->dataIndex]);
    EXPECT_FLOAT_EQ(rt->rect().height, rows.sizes[static_cast<size_t>(v->dataIndex)]);
    EXPECT_FLOAT_EQ(rt->rect().width, 200) << "rows span the view's width";
  }
  // Sizes add up to 425 and four gaps to 20, so 445 of content in a 300 view leaves 145 to scroll.
  EXPECT_FLOAT_EQ(list->ScrollSize(), 445 - 300);
  EXPECT_FLOAT_EQ(list->GetScrollPositionForDataIndex(3), 215);

  list->SetScrollPosition(160);  // view 160..460: row 0 (0..40) and 1 (45..145) out, 2 (150..210) in
  // The position is limited to 145, where row 1 ends exactly at the view's edge: touching the edge
  // does not make a row live.
  EXPECT_EQ(Live(), (std::vector<int>{2, 3, 4}));
  list->SetScrollPosition(1000);
  EXPECT_FLOAT_EQ(Y(), 145) << "clamped at the end";
  list->SetScrollPosition(-5);
  EXPECT_FLOAT_EQ(Y(), 0);
}

TEST_F(Scroller, HorizontalRowsRunLeftToRightAndScrollByMovingTheContentLeft) {
  rows.sizes = {50, 120, 80, 60};
  list->scrollDirection = RecyclingScroller::ScrollDirection::Horizontal;
  list->ReloadData();
  EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2})) << "the view is 200 wide: row 3 starts at 250";
  const float starts[] = {0, 50, 170, 250};
  for (RowView* v : list->ActiveRowViews()) {
    RectTransform* rt = v->rectTransform();
    EXPECT_FLOAT_EQ(rt->anchoredPosition().x, starts[v->dataIndex]);
    EXPECT_FLOAT_EQ(rt->rect().width, rows.sizes[static_cast<size_t>(v->dataIndex)]);
    EXPECT_FLOAT_EQ(rt->rect().height, 300);
  }
  EXPECT_TRUE(list->horizontal);
  EXPECT_FALSE(list->vertical);
  list->SetScrollPosition(list->ScrollSize());
  // 310 of content less the 200 wide view; at 110 row 0 (0..50) is out and row 1 (50..170) is
  // partly in.
  EXPECT_FLOAT_EQ(Y(), 110);
  EXPECT_FLOAT_EQ(list->content->anchoredPosition().x, -110);
  EXPECT_EQ(Live(), (std::vector<int>{1, 2, 3}));
}

TEST_F(Scroller, AFiveHundredRowListKeepsAboutAScreenfulOfViewsAndReusesThem) {
  Mixed500();
  list->ReloadData();
  const size_t screenful = 300 / 30 + 2;  // the shortest rows, a partial one at each end
  EXPECT_LE(Live().size(), screenful);
  EXPECT_EQ(Live().front(), 0);
  std::set<RowView*> seen;
  // Steps of a whole view height are the hard case for reuse, since hardly any row stays on screen
  // from one stop to the next.
  for (float y = 0; y <= list->ScrollSize(); y += 300) {
    list->SetScrollPosition(y);
    std::vector<int> live = Live();
    ASSERT_FALSE(live.empty());
    EXPECT_LE(live.size(), screenful) << "at " << y;
    for (size_t k = 1; k < live.size(); ++k) EXPECT_EQ(live[k], live[k - 1] + 1) << "contiguous at " << y;
    for (RowView* v : list->ActiveRowViews()) seen.insert(v);
  }
  EXPECT_LE(list->CreatedCount(), static_cast<int>(screenful) * 2) << "a page jump may need a whole new page";
  EXPECT_EQ(seen.size(), static_cast<size_t>(list->CreatedCount())) << "every view scrolled past was reused";
  // The argument is a normalised position: 1 reloads at the far end.
  list->ReloadData(1);
  EXPECT_FLOAT_EQ(Y(), list->ScrollSize());
  EXPECT_EQ(Live().back(), 499);
}

TEST_F(Scroller, ClearAllRecyclesEveryViewAndReuseKeepsTheCellIdentifier) {
  rows.sizes = {100, 100, 100, 100};
  list->ReloadData();
  // The fourth row starts at 300, right at the view's end, and is not live.
  ASSERT_EQ(Live().size(), 3u);
  list->ClearAll();
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(list->NumberOfCells(), 0);
  EXPECT_EQ(list->RecycledCount(), 3);
  for (int k = 0; k < 2; ++k) {
    RowView* v = nullptr;
    {
      // A template of another kind gets a fresh clone; one of the same kind a recycled view.
      GameObject* other = Box("other", 0, 0, 10, 10);
      auto* o = other->AddComponent<RowView>();
      o->cellIdentifier = "other";
      v = list->GetRowView(k == 0 ? o : rows.templ);
    }
    // The other identifier matches nothing in the pool, so three remain; the list's own template
    // takes one, leaving two.
    EXPECT_EQ(list->RecycledCount(), k == 0 ? 3 : 2);
    EXPECT_TRUE(v->gameObject()->activeSelf());
  }
  ScopedLogCapture log;
  EXPECT_EQ(list->GetRowView(nullptr), nullptr);
  EXPECT_EQ(log.Count("no row view template"), 1);
}

TEST_F(Scroller, ReloadFromInsideTheDataSourceIsDroppedAndADestroyedSourceShowsNoRows) {
  rows.sizes = {100, 100};
  // Without the guard this would recurse: the reload asks for views, and each view asked for
  // starts another reload.
  rows.onView = [](RecyclingScroller& s) { s.ReloadData(); };
  {
    ScopedLogCapture log;
    list->ReloadData();
    EXPECT_EQ(Live(), (std::vector<int>{0, 1}));
    EXPECT_GE(log.Count("ignored"), 1);
  }
  // Being a component as well as a source, it can be destroyed while the scroller still refers to
  // it; dataSource() then has to read as null.
  struct Source : Behaviour, Rows {};
  GameObject* holder = GameObject::Create("source");
  auto* src = holder->AddComponent<Source>();
  src->sizes = {50};
  src->templ = rows.templ;
  list->set_dataSource(src);
  list->ReloadData();
  EXPECT_EQ(Live(), (std::vector<int>{0}));
  DestroyImmediate(holder);
  EXPECT_EQ(list->dataSource(), nullptr);
  list->ReloadData();
  EXPECT_TRUE(Live().empty());
}

class ScrollMotion : public UiScene {
 protected:
  void SetUp() override {
    UiScene::SetUp();
    GameObject* view = ImageBox("view", 0, 0, 100, 100);
    content = ImageBox("content", 0, -300, 100, 100, view->transform());  // 400 tall, top in view
    sr = view->AddComponent<ScrollRect>();
    sr->content = Rt(content);
    sr->horizontal = false;
  }
  // Drags by `perFrame` pixels upwards for `frames` frames, as the event system would, then lets go.
  void Fling(float perFrame, int frames) {
    PointerEventData e;
    e.position = {50, 10};
    sr->OnBeginDrag(e);
    for (int i = 0; i < frames; ++i) {
      e.position.y += perFrame;
      sr->OnDrag(e);
      // A frame between drag steps gives the scroll rect time over which to measure a speed.
      player_->RunFrame();
    }
    sr->OnEndDrag(e);
  }
  float Y() const { return AsRect(content->transform())->anchoredPosition().y; }

  GameObject* content = nullptr;
  ScrollRect* sr = nullptr;
};

TEST_F(ScrollMotion, InertiaCarriesTheContentOnAndDecaysAtTheDecelerationRate) {
  struct Case {
    bool inertia;
    float rate;
  };
  for (Case c : {Case{true, 0.135f}, Case{true, 0.3f}, Case{false, 0.135f}}) {
    SCOPED_TRACE(testing::Message() << c.inertia << " " << c.rate);
    AsRect(content->transform())->set_anchoredPosition({0, -300});
    sr->inertia = c.inertia;
    sr->decelerationRate = c.rate;
    // 30 frames of 2 px carry the content from -300 to -240. At 120 px/s and rate 0.3 the glide
    // covers about 120 / 1.2 = 100 px, so it ends before the limit at 0 and the decay is measured
    // undisturbed.
    Fling(2, 30);  // 120 px/s
    float released = Y();
    EXPECT_NEAR(released, -240, 1e-3f);
    if (!c.inertia) {
      EXPECT_EQ(sr->velocity().y, 0);
      player_->RunFrames(30);
      EXPECT_EQ(Y(), released) << "stops where let go";
      continue;
    }
    float v0 = sr->velocity().y;
    EXPECT_GT(v0, 60) << "the velocity follows the drag";
    player_->RunFrames(60);
    EXPECT_NEAR(sr->velocity().y, v0 * c.rate, v0 * c.rate * 0.02f) << "one second of decay";
    EXPECT_GT(Y(), released + 10);
    player_->RunFrames(300);
    // Exponential decay alone would still leave a small speed here, so the exact 0 relies on a
    // cut-off.
    EXPECT_EQ(sr->velocity().y, 0) << "comes to rest";
    float rest = Y();
    player_->RunFrames(5);
    EXPECT_EQ(Y(), rest);
    sr->StopMovement();
  }
}

TEST_F(ScrollMotion, ElasticEndsGiveWayUnderTheDragAndSpringBack) {
  PointerEventData e;
  e.position = {50, 50};
  sr->OnBeginDrag(e);
  e.position.y = 10;  // 40 down at the top: past the end
  sr->OnDrag(e);
  float pulled = Y() + 300;
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -40) << "less than the pointer moved";
  // 1000 px below where the drag began; the give flattens out, so the content still moves less
  // than the view's 100.
  e.position.y = -950;
  sr->OnDrag(e);
  EXPECT_GT(Y() + 300, -100) << "never more than a view size";
  sr->OnEndDrag(e);
  float prev = Y();
  for (int i = 0; i < 90; ++i) {
    player_->RunFrame();
    EXPECT_GE(Y(), prev) << "back without overshooting, frame " << i;
    EXPECT_LE(Y(), -300 + 1e-3f);
    prev = Y();
  }
  EXPECT_NEAR(Y(), -300, 1e-3f);

  sr->movementType = ScrollRect::MovementType::Clamped;
  // 40 px down with no room to move: neither the drag nor any inertia after it may shift the
  // content.
  Fling(-4, 10);
  EXPECT_NEAR(Y(), -300, 1e-3f) << "clamped never leaves the end";
  player_->RunFrames(10);
  EXPECT_NEAR(Y(), -300, 1e-3f);
}

TEST_F(Scroller, PointerDragAndWheelThroughTheEventSystemScrollTheRows) {
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  Mixed500();
  // With inertia on, the release could carry the rows further and the exact 175 would not hold.
  list->inertia = false;
  list->ReloadData();
  InputSimulator::Drag({100, 50}, {100, 250}, 8);
  player_->RunUntil([] { return !InputSimulator::busy(); }, 50);
  player_->RunFrames(2);
  // The drag starts at the first step (25 px, past the threshold), so the content follows 175 px.
  EXPECT_NEAR(Y(), 175, 1e-3f);
  EXPECT_EQ(Live().front(), 3) << "rows 0..2 end at 150, row 3 spans 150..180";
  InputSimulator::Scroll({100, 150}, {0, -20});
  player_->RunUntil([] { return !InputSimulator::busy(); }, 10);
  EXPECT_NEAR(Y(), 195, 1e-3f);
  // At 195 row 3 has ended at 180, and row 4 spans 180..230.
  EXPECT_EQ(Live().front(), 4);
}

}  // namespace
}  // namespace engine::uitest
