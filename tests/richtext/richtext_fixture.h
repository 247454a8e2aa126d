// Fixture of the rich-text tests: the loader fixture with a manifest, the bundle loader started, and
// the three sprite bundles written, each holding the sprites named in the test's `sprites` table.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"
#include "richtext/rich_sprites.h"
#include "richtext/richtext_types.h"
#include "tests/assets/loader_fixture.h"

namespace richtext_test {

class RichTextTest : public loader_test::LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    engine::RegisterUiTypes();
    RegisterRichTextTypes();
    WriteManifest(engine::ManifestBuilder());
    loader = StartLoader();
  }
  void TearDown() override {
    richtext::SetSpriteRequest({});
    LoaderTest::TearDown();
  }
  // Writes bundle `bundle` (without ".assetbundle") holding a 2 × 2 sprite per name.
  void WriteSprites(const std::string& bundle, const std::vector<std::string>& names) {
    engine::BundleWriter w(bundle + ".assetbundle");
    w.AddTexture("tex", loader_test::Picture(2, 2));
    for (const std::string& n : names) w.AddSprite(n, "tex", engine::Rect(0, 0, 2, 2));
    Write(w, bundle + ".assetbundle");
  }
  // A UI object with a RectTransform of `size` and the text component T.
  template <class T>
  T* MakeText(engine::Vector2 size, const char* name = "label") {
    engine::GameObject* go = engine::GameObject::Create(name);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->set_sizeDelta(size);
    return go->AddComponent<T>();
  }
  static std::string SpriteName(engine::GameObject* go) {
    auto* img = go->GetComponent<engine::Image>();
    return img && img->sprite() ? img->sprite()->name() : "<none>";
  }
  void Frames(int n) { player->RunFrames(n); }
  QvAssetbundleLoad* loader = nullptr;
};

}  // namespace richtext_test
