/*
 * Covers the loads that hand out a finished asset instead of a bundle, and the loads that read
 * loose files or URLs. The fixture writes one small bundle per asset kind and then starts the
 * loader. Loads that answer within the call are checked straight away, while the others are driven
 * by running frames until the callback has set a local. Sprite and template loads leave their
 * bundle open; text and byte loads close it again. The loose-file tests show which failures still
 * reach the callback and which end silently.
 */
#include <gtest/gtest.h>

#include "engine/assets/text_asset.h"
#include "engine/assets/url_texture.h"
#include "tests/assets/loader_fixture.h"
#include "tests/support/system_files.h"

namespace loader_test {
namespace {

using engine::AssetBundle;
using BundlePtr = std::shared_ptr<AssetBundle>;

class TypedLoads : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    WriteManifest(engine::ManifestBuilder());
    engine::BundleWriter w("dyn_icon.assetbundle");
    w.AddTexture("IconTex", Picture(4, 4));
    w.AddSprite("Icon", "IconTex", engine::Rect(0, 0, 4, 4));
    Write(w, "dyn_icon.assetbundle");
    // The capital in "Panels" is deliberate: synchronous loads keep the case of the name, while
    // the dynamic sprite load needs its file in lower case.
    engine::BundleWriter t("Panels.assetbundle");
    t.AddTemplate("Hero", Node("Hero"));
    Write(t, "Panels.assetbundle");
    engine::BundleWriter j("cfg.assetbundle");
    j.AddText("cfg", "{\"a\":1}");
    Write(j, "cfg.assetbundle");
    engine::BundleWriter r("raw.assetbundle");
    // Includes 0 and 255 so that a load treating the data as text would cut or change it.
    r.AddBytes("raw", Bytes{0, 1, 2, 255});
    Write(r, "raw.assetbundle");
    loader = StartLoader();
  }
  QvAssetbundleLoad* loader = nullptr;
};

TEST_F(TypedLoads, DynSpriteOpensTheLowerCasedDynBundleAndKeepsTheSpriteName) {
  // The bundle file is lower case; the asset name keeps its case.
  std::shared_ptr<engine::Sprite> got;
  loader->LoadDynSprite("Icon", [&](const std::shared_ptr<engine::Sprite>& s) { got = s; });
  // The prefixed name is set before any frame runs and still has the caller's capital;
  // lower-casing applies to the bundle lookup, not to this string.
  EXPECT_EQ(loader->tempStr, "dyn_Icon");
  ASSERT_TRUE(RunUntil([&] { return got != nullptr; }));
  EXPECT_EQ(got->name(), "Icon");
  EXPECT_TRUE(loader->FindRecord("dyn_icon.assetbundle"));
}

TEST_F(TypedLoads, TemplatesAreHandedOutThemselvesUnderTheNameWithExtension) {
  engine::GameObject* sync = nullptr;
  loader->SyncLoadGameObject("Panels", "Hero", [&](engine::GameObject* go) { sync = go; });
  ASSERT_TRUE(sync);
  // The callback receives the bundle's own template, not an instance, so changes to it would
  // affect later users of the same template.
  EXPECT_TRUE(sync->isTemplate());
  EXPECT_TRUE(loader->FindRecord("Panels.assetbundle"));

  // A non-null marker that is never dereferenced. It has to turn into null, which proves that the
  // callback ran.
  engine::GameObject* missing = reinterpret_cast<engine::GameObject*>(1);
  loader->SyncLoadGameObject("Panels", "Nobody", [&](engine::GameObject* go) { missing = go; });
  EXPECT_EQ(missing, nullptr) << "an asset missing from an open bundle arrives as none";
}

TEST_F(TypedLoads, EveryFontLoadGivesItsOwnCopy) {
  engine::BundleWriter w("font_main.assetbundle");
  ASSERT_TRUE(qv_test::Installed(qv_test::kLatinFont));
  w.AddFont("Main", ReadAll(qv_test::kLatinFont.path));
  Write(w, "font_main.assetbundle");
  std::vector<std::shared_ptr<engine::Font>> fonts;
  for (int i = 0; i < 2; ++i)
    loader->LoadFont("font_main", "Main", [&](const std::shared_ptr<engine::Font>& f) { fonts.push_back(f); });
  ASSERT_TRUE(RunUntil([&] { return fonts.size() == 2; }));
  ASSERT_TRUE(fonts[0] && fonts[1]);
  // Both loads name the same asset of the same bundle, yet the pointers must differ, so one user
  // can change its font without touching the other's.
  EXPECT_NE(fonts[0], fonts[1]);
}

TEST_F(TypedLoads, TextAndByteLoadsCloseTheBundleAndALaterLoadStillWorks) {
  std::vector<uint8_t> bytes;
  loader->SyncLoadStream("raw", [&](const std::vector<uint8_t>& b) { bytes = b; });
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 2, 255}));
  // The bytes were copied out before the bundle closed, so no record stays open on behalf of the
  // caller.
  EXPECT_FALSE(loader->FindRecord("raw.assetbundle"));

  std::vector<std::string> texts;
  // The second pass has to open the file afresh, because the first one closed the bundle. A record
  // left behind with a closed bundle would make it fail.
  for (int i = 0; i < 2; ++i) loader->SyncLoadJson("cfg", [&](const std::string& t) { texts.push_back(t); });
  EXPECT_EQ(texts, (std::vector<std::string>{"{\"a\":1}", "{\"a\":1}"}));
  std::string async;
  loader->LoadJson("cfg", [&](const std::string& t) { async = t; });
  // Waiting for a non-empty string works because the stored text is not empty.
  ASSERT_TRUE(RunUntil([&] { return !async.empty(); }));
  EXPECT_EQ(async, "{\"a\":1}");
  EXPECT_TRUE(loader->m_bundles.empty());
}

TEST_F(TypedLoads, AudioLoadIsSynchronous) {
  engine::BundleWriter w("audio_ui.assetbundle");
  w.AddAudio("click", qv_test::MakeWav(80));
  Write(w, "audio_ui.assetbundle");
  std::shared_ptr<engine::AudioClip> clip;
  loader->LoadAudio("audio_ui", "click", [&](const std::shared_ptr<engine::AudioClip>& c) { clip = c; });
  // Checked without running a frame: the clip must have arrived before LoadAudio returned.
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 80);
}

using LooseFiles = TypedLoads;

TEST_F(LooseFiles, FileContentCallsBackAtOnceEvenForAMissingFile) {
  std::ofstream(roots.dataRoot + "notes.txt") << "hello";
  std::vector<std::string> got;
  loader->GetFileContent(roots.dataRoot + "notes.txt", [&](const std::string& t) { got.push_back(t); });
  loader->GetFileContent(roots.dataRoot + "none.txt", [&](const std::string& t) { got.push_back(t); });
  // A missing file arrives as an empty string, so the callback cannot tell it from an empty file.
  EXPECT_EQ(got, (std::vector<std::string>{"hello", ""}));
}

TEST_F(LooseFiles, PackagedPictureIsAWholeSpriteWithItsPivotAtTheCorner) {
  // LoadByIO is given the bare file name and looks in this subfolder of the package root, so the
  // picture has to be placed there.
  std::filesystem::create_directories(roots.packageRoot + "zzq_res");
  std::string error;
  const Bytes png = Picture(6, 3).EncodeToPNG();
  std::ofstream(roots.packageRoot + "zzq_res/zzq_loading.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
  std::shared_ptr<engine::Sprite> got;
  bool absentCalled = false;
  loader->LoadByIO("zzq_loading.png", [&](const std::shared_ptr<engine::Sprite>& s) { got = s; });
  engine::Coroutine absent = loader->StartCoroutine(
      loader->OnReadPackFile("none.png", [&](const std::shared_ptr<engine::Sprite>&) { absentCalled = true; }));
  // Also waits for the missing file's coroutine to end; otherwise the check that its callback
  // stayed silent could pass before the read was over.
  ASSERT_TRUE(RunUntil([&] { return got && absent.done(); }));
  EXPECT_EQ(got->texture()->width(), 6);
  EXPECT_EQ(got->texture()->height(), 3);
  // A packaged picture has its pivot at (0, 0), whereas one fetched by URL is centred at (0.5,
  // 0.5), so swapping the two loads would shift the image.
  EXPECT_EQ(got->normalizedPivot(), engine::Vector2(0, 0));
  EXPECT_FALSE(absentCalled);
}

TEST_F(LooseFiles, FailedUrlPictureStillGivesASpriteOfThePlaceholder) {
  std::shared_ptr<engine::Sprite> got;
  QvAssetCacheMgr::Instance().getFileFromStreamingAssets("none.png",
                                                         [&](const std::shared_ptr<engine::Sprite>& s) { got = s; });
  ASSERT_TRUE(RunUntil([&] { return got != nullptr; }));
  // The failed fetch still produces a sprite, so callers can recognise it just by the
  // placeholder's size and get no null.
  EXPECT_EQ(got->texture()->width(), engine::kPlaceholderTextureSize);
  EXPECT_EQ(got->normalizedPivot(), engine::Vector2(0.5f, 0.5f));
}

TEST_F(LooseFiles, SizedPictureTakesThePictureSizeAndAFailedFetchCallsNothing) {
  const Bytes png = Picture(5, 7).EncodeToPNG();
  std::ofstream(roots.dataRoot + "p.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
  std::shared_ptr<engine::Sprite> got;
  bool failedCalled = false;
  // The requested 64 by 64 is not applied: the texture keeps the 5 by 7 of the file.
  loader->LoadTexture2D("file://" + roots.dataRoot + "p.png", 64, 64,
                        [&](const std::shared_ptr<engine::Sprite>& s) { got = s; });
  engine::Coroutine failed =
      loader->StartCoroutine(loader->LoadSprite("file://" + roots.dataRoot + "q.png", 64, 64,
                                                [&](const std::shared_ptr<engine::Sprite>&) { failedCalled = true; }));
  // The failed fetch never calls back, so its coroutine's end is what shows that it is over.
  ASSERT_TRUE(RunUntil([&] { return got && failed.done(); }));
  EXPECT_EQ(got->texture()->width(), 5);
  EXPECT_EQ(got->texture()->height(), 7);
  EXPECT_FALSE(failedCalled);
}

}  // namespace
}  // namespace loader_test
