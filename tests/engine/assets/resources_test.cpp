/*
 * Exercises loading by name from the resource folders: search order, which types a file can serve,
 * logging of broken files, and the release of unused assets. Search paths, the cache and loaded
 * bundles are shared by the whole process, so the fixture sets two scratch folders before a test
 * and clears all three afterwards. The tests write files into those folders first and then load
 * them by path without the extension.
 */
#include "engine/assets/resources.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/font.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/core/log.h"
#include "tests/engine/assets/asset_fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wav_builder.h"

namespace engine {
namespace {

using qv_test::ScratchDir;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { Resources::SetSearchPaths({app_.path().string(), beside_.path().string()}); }
  void TearDown() override {
    Resources::ClearCache();
    Resources::SetSearchPaths({});
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
  }
  ScratchDir app_, beside_;
};

TEST_F(ResourcesTest, FoldersAreSearchedInOrder) {
  app_.Write("Config/a.txt", std::string("from app"));
  beside_.Write("Config/a.txt", std::string("from beside"));
  beside_.Write("Config/b.txt", std::string("only beside"));
  // Both folders hold a.txt; the one listed first in SetSearchPaths wins.
  EXPECT_EQ(Resources::Load<TextAsset>("Config/a")->text(), "from app");
  EXPECT_EQ(Resources::Load<TextAsset>("Config/b")->text(), "only beside");
  EXPECT_EQ(Resources::Load<TextAsset>("Config/b")->name(), "b");
  EXPECT_FALSE(Resources::Load("Config/c"));
}

TEST_F(ResourcesTest, TypesComeFromTheFileKinds) {
  app_.Write("pic.png", assets_test::GradientPng(4, 2));
  app_.Write("beep.wav", qv_test::MakeWav(80, 1, 8000));
  app_.Write("m.mat.json", std::string(R"({"shader":"s","textures":{"_MainTex":"pic"}})"));
  app_.Write("s.sprite.json", std::string(R"({"texture":"pic","rect":[0,0,2,2]})"));
  auto tex = Resources::Load<Texture2D>("pic");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 4);
  auto whole = Resources::Load<Sprite>("pic");  // a picture serves as a sprite over the whole texture
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rect(), Rect(0, 0, 4, 2));
  EXPECT_EQ(whole->normalizedPivot(), Vector2(0.5f, 0.5f));
  EXPECT_TRUE(Resources::Load("beep"));
  // The material and the sprite name the picture as "pic", and must end up with the very texture
  // object that the direct load returned, not a second decoding of the file.
  EXPECT_EQ(Resources::Load<Material>("m")->mainTexture(), tex);
  EXPECT_EQ(Resources::Load<Sprite>("s")->texture(), tex);
  EXPECT_EQ(Resources::Load<Texture2D>("pic"), tex);  // cached
  // The name exists, but a picture cannot serve as a font, so the typed load gives null.
  EXPECT_FALSE(Resources::Load<Font>("pic"));
}

TEST_F(ResourcesTest, BrokenFilesLogTheirPath) {
  app_.Write("broken.png", std::string("not a picture"));
  ScopedLogCapture log;
  EXPECT_FALSE(Resources::Load("broken"));
  // Exactly one entry: the failure is logged once, not again for another folder or file kind.
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_NE(log.entries()[0].text.find("broken.png"), std::string::npos);
}

TEST_F(ResourcesTest, UnloadUnusedAssetsReleasesOnlyWhatNobodyHolds) {
  // The counts below are exact, so leftovers have to be collected before this test loads its own
  // assets.
  Resources::UnloadUnusedAssets();  // what earlier tests left behind
  app_.Write("pic.png", assets_test::GradientPng(2, 2));
  app_.Write("s.sprite.json", std::string(R"({"texture":"pic"})"));
  app_.Write("t.txt", std::string("t"));
  BundleWriter w("b.assetbundle");
  w.AddText("kept", "k");
  w.AddText("dropped", "d");
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(w.WriteToMemory(bytes, error));
  auto bundle = AssetBundle::LoadFromMemory(bytes);

  auto sprite = Resources::Load<Sprite>("s");  // holds the texture pic
  // Ref watches an object without keeping it alive. The shared pointer returned by Load ends with
  // this statement, which leaves no outside owner for the text.
  Ref<Object> text(Resources::Load("t").get());
  auto kept = bundle->LoadAsset<TextAsset>("kept");
  Ref<Object> dropped(bundle->LoadAsset("dropped").get());

  // The two are the text and the dropped bundle asset. The sprite and kept are held by locals, and
  // pic is held by the sprite.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 2);
  EXPECT_FALSE(text);
  EXPECT_FALSE(dropped);
  EXPECT_FALSE(sprite->IsDestroyed());
  EXPECT_FALSE(sprite->texture()->IsDestroyed());
  EXPECT_EQ(Resources::Load<Sprite>("s"), sprite);

  sprite.reset();  // now the sprite goes, and with it the texture it held
  // Again two: the sprite and pic. Both must go in one call, although pic becomes free only once
  // the sprite has been released.
  EXPECT_EQ(Resources::UnloadUnusedAssets(), 2);
  EXPECT_FALSE(kept->IsDestroyed());
  EXPECT_NE(bundle->LoadAsset("dropped"), nullptr);  // a collected bundle asset loads again
}

}  // namespace
}  // namespace engine
