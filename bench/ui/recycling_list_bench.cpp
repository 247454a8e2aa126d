// Scrolling a 500-row RecyclingScroller of mixed heights by one screen per frame, against laying out
// the same visible rows with no list: the same number of plain row objects moved to the rows of the
// page and filled the same way. Both lay the canvas out every step. Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/ui_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/platform/host_settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/recycling_scroller.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"

namespace engine {

// Pages through a long column of rows in two ways and prints the quotient of their CPU times.
// RowSize, MakeRow and Fill are shared, so the two sides differ in who chooses, recycles and
// places the rows. On the list side, RecyclingScroller gets the row count, heights and filled
// views from Source. On the plain side, the loop does that work itself with a pool of rows.
constexpr int kRows = 500;

namespace {

using bench::Place;

constexpr float kView = 800;
// Heights repeat as 40, 70, 100, which makes the whole column 166 * 210 + 40 + 70 = 34970 pixels.
float RowSize(int i) { return 40.0f + static_cast<float>(i % 3) * 30; }

// A row: a bar with a label.
GameObject* MakeRow(Transform* parent) {
  GameObject* go = GameObject::Create("row", parent);
  Place(go, 0, 0, 600, 40);
  go->AddComponent<Image>();
  // The label has to stay the row's first child, because Fill finds it with GetChild(0).
  GameObject* label = GameObject::Create("label", go->transform());
  Place(label, 4, 0, 300, 30);
  label->AddComponent<Text>()->set_fontSize(20);
  return go;
}

void Fill(GameObject* row, int i) {
  row->GetComponent<Image>()->set_color(Color(static_cast<float>(i % 5) / 5, 0.5f, 0.8f, 1));
  row->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->set_text("row " + std::to_string(i));
}

struct Scene {
  Scene() : host(bench::PhoneScreen()), player(std::make_unique<VirtualClock>()) {
    RegisterUiTypes();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
    Canvas::ForceUpdateCanvases();
  }
  // Declared before player, so the settings are in place when the Player is constructed and
  // outlast it.
  ScopedHostSettings host;
  Player player;
  GameObject* canvas = nullptr;
};

struct Source : RecyclingScrollerDataSource {
  // Borrowed, not owned; it has to be set before the list asks for cells.
  RowView* templ = nullptr;
  int GetNumberOfCells(RecyclingScroller&) override { return kRows; }
  float GetCellViewSize(RecyclingScroller&, int i) override { return RowSize(i); }
  RowView* GetCellView(RecyclingScroller& s, int i, int) override {
    RowView* v = s.GetRowView(templ);
    // A null view is passed on to the list unfilled.
    if (v) Fill(v->gameObject(), i);
    return v;
  }
};

void BM_RecyclingListPage(benchmark::State& state) {
  Scene scene;
  GameObject* view = GameObject::Create("list", scene.canvas->transform());
  Place(view, 0, 0, 600, kView);
  auto* list = view->AddComponent<RecyclingScroller>();
  Source src;
  GameObject* t = MakeRow(scene.canvas->transform());
  src.templ = t->AddComponent<RowView>();
  // The template serves only as the pattern for rows, so it is switched off to keep it out of the
  // canvas.
  t->SetActive(false);
  list->set_dataSource(&src);
  list->ReloadData();
  Canvas::ForceUpdateCanvases();
  float y = 0;
  for (auto _ : state) {
    y += kView;
    // Goes back to the top once the next page would lie past the end. The first timed page is the
    // one at 800, not at 0.
    if (y > list->ScrollSize()) y = 0;
    list->SetScrollPosition(y);
    Canvas::ForceUpdateCanvases();
    benchmark::DoNotOptimize(list->ActiveRowViews().size());
  }
}
BENCHMARK(BM_RecyclingListPage)->Unit(benchmark::kMicrosecond);

// The visible rows of each page, placed by hand from the same prefix sums.
void BM_PlainRowsPage(benchmark::State& state) {
  Scene scene;
  GameObject* view = GameObject::Create("list", scene.canvas->transform());
  Place(view, 0, 0, 600, kView);
  // Top edge of each row, measured down from the start of the column: 0, 40, 110, 210 and so on.
  std::vector<float> offsets;
  float total = 0;
  for (int i = 0; i < kRows; ++i) {
    offsets.push_back(total);
    total += RowSize(i);
  }
  std::vector<GameObject*> pool;
  float y = 0;
  for (auto _ : state) {
    y += kView;
    // The limit is 34970 - 800 = 34170, so the last page starts at 33600 and the next step, 34400,
    // returns to 0.
    if (y > total - kView) y = 0;
    size_t used = 0;
    for (int i = 0; i < kRows; ++i) {
      float at = offsets[static_cast<size_t>(i)];
      // Skips rows that end above the page. At y = 800, row 10 ends at 740 and is skipped; row 11
      // spans 740 to 840 and comes first.
      if (at + RowSize(i) <= y) continue;
      // Offsets only grow, so no later row can be visible. At y = 800 this stops at row 24, which
      // starts at 1680.
      if (at >= y + kView) break;
      // Rows are created only when a page needs more than any page before it; otherwise existing
      // ones are moved and refilled.
      if (used == pool.size()) pool.push_back(MakeRow(view->transform()));
      GameObject* row = pool[used++];
      RectLayout l = AsRect(row->transform())->layout();
      // Turns a distance from the top into a height above the view's bottom edge. Row 11 at y =
      // 800 gets 800 + 60 - 100 = 760, so its top 60 pixels stick out above the view.
      l.anchoredPosition = {0, kView - (at - y) - RowSize(i)};
      l.sizeDelta = {600, RowSize(i)};
      AsRect(row->transform())->set_layout(l);
      Fill(row, i);
    }
    Canvas::ForceUpdateCanvases();
    benchmark::DoNotOptimize(used);
  }
}
BENCHMARK(BM_PlainRowsPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // CPU time suits both sides, as neither waits on anything outside the process.
  qvbench::RatioReporter reporter(/*cpuTime=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (double r = reporter.Ratio("BM_RecyclingListPage", "BM_PlainRowsPage"))
    std::printf("scrolling a %d-row list one screen per frame: %.2fx laying out the same rows by hand\n", engine::kRows,
                r);
  return 0;
}
