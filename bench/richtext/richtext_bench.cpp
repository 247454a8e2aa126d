// A chat line's layout and mesh build: ChatLinkText on a 200-character line with 4 pictures and 2
// links, against the plain Text widget on the same line with its tags taken out. Printed as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/platform/host_settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf16.h"
#include "richtext/chat_link_text.h"
#include "richtext/rich_sprites.h"

namespace {

using namespace engine;

constexpr size_t kVisible = 200;

// The chat line's pieces: ordinary text, pictures and links, in turn.
struct ChatLine {
  std::string tagged, plain;
};

ChatLine MakeLine() {
  const char* pictures[] = {"item_1001", "Gear_2001", "emoji_1", "item_1002"};
  const char* words = "小明：今天副本掉了好多东西，快来看看吧 ";
  ChatLine line;
  size_t visible = 0;
  auto addText = [&](const std::string& s) {
    line.tagged += s;
    line.plain += s;
    visible += utf16::FromUtf8(s).size();
  };
  for (int i = 0; i < 4; ++i) {
    addText(words);
    line.tagged += std::string("<quad name=") + pictures[i] + " size=28 width=1 id=1 />";
    if (i % 2 == 1) {
      const std::string linkText = "【传说装备" + std::to_string(i) + "】";
      line.tagged += "<a href=item_" + std::to_string(i) + ">" + linkText + "</a>";
      line.plain += linkText;
      visible += utf16::FromUtf8(linkText).size();
    }
  }
  while (visible < kVisible) addText("哈");
  return line;
}

// A canvas with one text of type T on it, at the chat list's width.
struct Scene {
  ScopedHostSettings host{[] {
    HostSettings h = HostSettings::FromMachine();
    h.screenWidth = 1080;
    h.screenHeight = 1920;
    return h;
  }()};
  Player player{std::make_unique<VirtualClock>()};
  GameObject* root = nullptr;

  Scene() {
    root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
  }
  template <class T>
  T* Add(const std::string& text) {
    GameObject* go = GameObject::Create("line", root->transform());
    go->AddComponent<RectTransform>()->set_sizeDelta({900, 400});
    auto* t = go->AddComponent<T>();
    t->set_fontSize(28);
    t->set_text(text);
    Canvas::ForceUpdateCanvases();
    return t;
  }
};

template <class T>
void RunLine(benchmark::State& state, const std::string& text) {
  if (!Font::GetDefault()) {
    state.SkipWithError("default font not installed");
    return;
  }
  // Every picture gets a sprite at once, so the loop measures text work rather than asset loading.
  auto tex = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
  auto sprite = Sprite::Create(tex, {0, 0, 2, 2}, {0.5f, 0.5f});
  richtext::SetSpriteRequest(
      [sprite](const std::string&, const std::string&, richtext::SpriteArrival a) { a(sprite); });
  {
    Scene scene;
    T* t = scene.Add<T>(text);
    for (auto _ : state) {
      t->SetVerticesDirty();
      t->Rebuild();
      benchmark::DoNotOptimize(t->mesh().verts().data());
    }
  }
  richtext::SetSpriteRequest({});
}

void BM_ChatLinkTextLine(benchmark::State& state) { RunLine<ChatLinkText>(state, MakeLine().tagged); }
BENCHMARK(BM_ChatLinkTextLine);

void BM_PlainTextLine(benchmark::State& state) { RunLine<Text>(state, MakeLine().plain); }
BENCHMARK(BM_PlainTextLine);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter(/*cpuTime=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (double r = reporter.Ratio("BM_ChatLinkTextLine", "BM_PlainTextLine"))
    std::printf("a %zu-character chat line with 4 pictures and 2 links: %.2fx the plain text (goal: at most 1.5x)\n",
                kVisible, r);
  return 0;
}
