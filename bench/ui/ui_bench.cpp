// Text layout of a 200-character rich text, and drawing a 1080 x 2160 frame of 100 images and 20 texts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/platform/host_settings.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_runtime.h"
#include "engine/ui/utf16.h"

namespace engine {
namespace {

std::u16string RichText200() {
  std::string s;
  while (utf16::FromUtf8(s).size() < 200) s += "<b>战斗</b>胜利 <color=#ffcc00>gold+15</color> <size=30>!</size> ";
  std::u16string u = utf16::FromUtf8(s);
  return u.substr(0, 200);
}

void BM_RichTextLayout(benchmark::State& state) {
  std::shared_ptr<Font> font = Font::GetDefault();
  if (!font) {
    state.SkipWithError("default font not installed");
    return;
  }
  FontGlyphs glyphs(font);
  std::u16string text = RichText200();
  TextLayoutSettings s;
  s.font = &glyphs;
  s.extents = {600, 400};
  for (auto _ : state) {
    auto styles = ParseRichText(text, 24, FontStyle::Normal, Color::white());
    TextLayout l = LayoutText(text, styles, s);
    benchmark::DoNotOptimize(l.verts.data());
  }
}
BENCHMARK(BM_RichTextLayout);

RectTransform* Place(GameObject* go, float x, float y, float w, float h) {
  auto* rt = go->AddComponent<RectTransform>();
  RectLayout l;
  l.anchorMin = l.anchorMax = {0, 0};
  l.pivot = {0, 0};
  l.anchoredPosition = {x, y};
  l.sizeDelta = {w, h};
  rt->set_layout(l);
  return rt;
}

void BM_DrawFrame(benchmark::State& state) {
  HostSettings h = HostSettings::FromMachine();
  h.screenWidth = 1080;
  h.screenHeight = 2160;
  ScopedHostSettings host(h);
  Player player(std::make_unique<VirtualClock>());
  GameObject* root = GameObject::Create("Canvas");
  root->AddComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
  Canvas::ForceUpdateCanvases();
  for (int i = 0; i < 100; ++i) {
    GameObject* go = GameObject::Create("img", root->transform());
    Place(go, static_cast<float>((i % 10) * 100), static_cast<float>((i / 10) * 200), 160, 160);
    go->AddComponent<Image>()->set_color(Color(i / 100.0f, 0.5f, 1, 0.8f));
  }
  for (int i = 0; i < 20; ++i) {
    GameObject* go = GameObject::Create("txt", root->transform());
    Place(go, 20, static_cast<float>(i * 100), 1000, 90);
    auto* t = go->AddComponent<Text>();
    t->set_fontSize(36);
    t->set_text("第" + std::to_string(i) + "行 <color=yellow>Level up!</color> 你获得了一件装备");
  }
  Canvas::ForceUpdateCanvases();
  FrameBuffer fb;
  for (auto _ : state) {
    UIRuntime::RenderFrame(fb);
    benchmark::DoNotOptimize(fb.pixels().data());
  }
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
