// Laying out and drawing a 50 KB HTML page (headings, paragraphs with inline styles and links, lists,
// a table, coloured and bordered boxes) at 1080 pixels wide: parse + layout, drawing one 1080 x 1920
// view, and both together as the web view does for a new page. Absolute times; no baseline.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/assets/font.h"
#include "engine/render/frame_buffer.h"
#include "engine/web/html_page.h"

namespace engine {
namespace {

constexpr int kWidth = 1080, kHeight = 1920;
// The page's links are relative, such as item0.html, and need a base to resolve against.
constexpr const char* kBase = "http://127.0.0.1/page.html";

// Adds whole sections until the text reaches 50 * 1024 = 51200 bytes, so the result runs over by
// part of a section plus the closing tags. The content depends only on the section number, which
// makes each call return the same page.
std::string Page50K() {
  std::string html =
      "<html><head><title>Bench</title><style>"
      ".box { background-color: #e8f0ff; border: 2px solid #3366cc; padding: 8px; margin: 6px 0; }"
      "td { border: 1px solid #999999; padding: 2px 6px; } h2 { color: #663300; }"
      "</style></head><body>";
  for (int s = 0; html.size() < 50 * 1024; ++s) {
    html += "<h2>Section " + std::to_string(s) + "</h2>";
    html += "<p>Quest rewards <b>gold +15</b>, <i>experience</i> and a <a href=\"item" + std::to_string(s) +
            ".html\">rare item</a>. The caravan leaves at dawn; bring <span style=\"color:#cc0000\">"
            "three torches</span> and a map of the northern pass before the snow closes it.</p>";
    html += "<div class=\"box\">Daily check-in day " + std::to_string(s) + ": 50 jade, 2 scrolls.</div>";
    html += "<ul><li>Sword of dawn</li><li>Shield of dusk</li><li>Potion x3</li></ul>";
    html +=
        "<table><tr><td>Rank</td><td>Name</td><td>Score</td></tr><tr><td>1</td><td>Li</td><td>980</td></tr>"
        "<tr><td>2</td><td>Wang</td><td>955</td></tr></table>";
  }
  return html + "</body></html>";
}

// On false the benchmark is already marked as skipped with an error, and the caller only has to
// return.
bool HaveFont(benchmark::State& state) {
  if (Font::GetDefault()) return true;
  state.SkipWithError("default font not installed");
  return false;
}

void BM_HtmlPage50K_LayoutAndDraw(benchmark::State& state) {
  if (!HaveFont(state)) return;
  const std::string html = Page50K();
  // Made once outside the loop, so allocating the pixels is not part of the measured time.
  FrameBuffer fb(kWidth, kHeight);
  for (auto _ : state) {
    HtmlPage page;
    // The page gets its size while still empty, before Load brings in the text. All three
    // benchmarks keep this order.
    page.Layout(kWidth, kHeight);
    page.Load(html, kBase);
    page.Draw(fb, 0);
    benchmark::DoNotOptimize(fb.pixels().data());
  }
  state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_HtmlPage50K_LayoutAndDraw)->Unit(benchmark::kMillisecond);

// Leaves out the frame buffer and the drawing, so the gap to the combined benchmark shows what
// drawing adds. Passing the content height to DoNotOptimize keeps the layout result in use.
void BM_HtmlPage50K_Layout(benchmark::State& state) {
  if (!HaveFont(state)) return;
  const std::string html = Page50K();
  for (auto _ : state) {
    HtmlPage page;
    page.Layout(kWidth, kHeight);
    page.Load(html, kBase);
    benchmark::DoNotOptimize(page.contentHeight());
  }
}
BENCHMARK(BM_HtmlPage50K_Layout)->Unit(benchmark::kMillisecond);

// Parsing and layout happen once, before the loop. Each iteration draws the same view into the
// same buffer, so only drawing is measured.
void BM_HtmlPage50K_DrawView(benchmark::State& state) {
  if (!HaveFont(state)) return;
  HtmlPage page;
  page.Layout(kWidth, kHeight);
  page.Load(Page50K(), kBase);
  FrameBuffer fb(kWidth, kHeight);
  for (auto _ : state) {
    page.Draw(fb, 0);
    benchmark::DoNotOptimize(fb.pixels().data());
  }
  // Shows how far the page extends beyond the 1920 pixels of one view.
  state.counters["page_height"] = page.contentHeight();
}
BENCHMARK(BM_HtmlPage50K_DrawView)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
