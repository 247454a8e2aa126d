/*
 * Drives the cache manager singleton against a real bundle loader and scratch bundles: queued
 * template loads, audio, sprites, standalone bundles, unloading and small helpers. The fixture
 * writes a manifest and starts the loader, which installs itself as the front that the manager
 * forwards to. Manager state outlives a test, so the base teardown empties the queue, the clip
 * table and the front. The suite names are aliases of one fixture, except the last suite, which
 * uses the base fixture and a loader that leaves load requests unanswered.
 */
#include "assets/qv_asset_cache_mgr.h"

#include <gtest/gtest.h>

#include "assets/qv_load_resources.h"
#include "assets/resource_manager.h"
#include "engine/ui/text.h"
#include "tests/assets/loader_fixture.h"
#include "tests/support/system_files.h"

namespace loader_test {
namespace {

using engine::AssetBundle;
using BundlePtr = std::shared_ptr<AssetBundle>;

class CacheMgr : public LoaderTest {
 protected:
  void SetUp() override {
    // The base setup comes first because it creates the scratch roots that the manifest is written
    // into. The manifest is empty, so no bundle here has dependencies and a count reflects direct
    // requests alone.
    LoaderTest::SetUp();
    WriteManifest(engine::ManifestBuilder());
    loader = StartLoader();
  }
  void WriteSkillBundle(const std::vector<std::string>& clips) {
    engine::BundleWriter w("audio_skill.assetbundle");
    for (const std::string& c : clips) w.AddAudio(c, qv_test::MakeWav(40));
    Write(w, "audio_skill.assetbundle");
  }
  QvAssetCacheMgr& mgr = QvAssetCacheMgr::Instance();
  QvAssetbundleLoad* loader = nullptr;
};

using TemplateQueue = CacheMgr;

TEST_F(TemplateQueue, SameBundleWhileQueuedIsDropped) {
  WriteTemplateBundle("panels.assetbundle", "Hero");
  std::vector<std::string> got;
  auto note = [&](engine::GameObject* go) { got.push_back(go ? go->name() : "none"); };
  mgr.LoadGameObject("panels", "Hero", {}, note);
  // The queue is keyed by bundle, not by asset: this request names another asset but is still
  // dropped, and its callback never runs. Had it run, a second entry would show up in `got`.
  mgr.LoadGameObject("panels", "Villain", {}, note);
  EXPECT_EQ(mgr.loadlist.size(), 1u);
  // The flag stays set while the queue is working, so its fall marks the moment the last entry has
  // left.
  ASSERT_TRUE(RunUntil([&] { return !mgr._mload; }));
  EXPECT_EQ(got, std::vector<std::string>{"Hero"});
}

TEST_F(TemplateQueue, BundlesLoadOneAfterAnotherInCallOrder) {
  for (const char* n : {"p1.assetbundle", "p2.assetbundle", "p3.assetbundle"}) WriteTemplateBundle(n, "Hero");
  std::vector<std::string> events;
  for (const char* n : {"p1", "p2", "p3"})
    mgr.LoadGameObject(n, "Hero", {}, [&, n](engine::GameObject*) {
      // `n` is captured by value because the loop variable is gone by the time the callback runs;
      // the string literal it points to lives on.
      events.push_back(n + std::string(" queued ") + std::to_string(mgr.loadlist.size()));
    });
  ASSERT_TRUE(RunUntil([&] { return !mgr._mload; }));
  // Each completion runs while its entry is still first; the next load starts after it.
  EXPECT_EQ(events, (std::vector<std::string>{"p1 queued 3", "p2 queued 2", "p3 queued 1"}));
  EXPECT_TRUE(mgr.loadlist.empty());
}

// A failed open must still take its entry off the front, or the entries behind it would wait
// forever. The caller learns of the failure from the log alone, since its callback is skipped.
TEST_F(TemplateQueue, BundleThatCannotOpenIsDroppedAndTheQueueMovesOn) {
  WriteTemplateBundle("good.assetbundle", "Hero");
  engine::ScopedLogCapture log;
  bool badCalled = false;
  engine::GameObject* good = nullptr;
  mgr.LoadGameObject("missing", "Hero", {}, [&](engine::GameObject*) { badCalled = true; });
  mgr.LoadGameObject("good", "Hero", {}, [&](engine::GameObject* go) { good = go; });
  ASSERT_TRUE(RunUntil([&] { return !mgr._mload; }));
  EXPECT_FALSE(badCalled);
  ASSERT_TRUE(good);
  EXPECT_EQ(log.Count("missing"), 1);
  // Cleared so that the final check proves the second request was answered, rather than seeing the
  // pointer left by the first.
  good = nullptr;
  mgr.LoadGameObject("good", "Hero", {}, [&](engine::GameObject* go) { good = go; });
  EXPECT_TRUE(good) << "the queue takes new work after the failure (an open bundle answers at once)";
}

using Audio = CacheMgr;

TEST_F(Audio, SkillBundleIsReadThroughGetAbAndAMissingClipCallsNothing) {
  WriteSkillBundle({"hit"});
  std::shared_ptr<engine::AudioClip> clip;
  mgr.LoadAudio("audio_skill", "hit", {}, [&](const std::shared_ptr<engine::AudioClip>& c) { clip = c; });
  // No frame has run since the call, so the clip must have arrived before LoadAudio returned.
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "hit");
  EXPECT_TRUE(loader->FindRecord("audio_skill.assetbundle"));

  bool called = false;
  // The bundle is open but has no such clip: the client log names the clip and the callback is
  // skipped.
  mgr.LoadAudio("audio_skill", "miss", {}, [&](const std::shared_ptr<engine::AudioClip>&) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(clientErrors, std::vector<std::string>{"AudioClip  load nil :miss"});
}

// Contrast with the skill bundle: here a missing clip is reported to the caller as one call with a
// null pointer, so callbacks must test for null.
TEST_F(Audio, OtherBundlesCallBackAlsoWithNone) {
  engine::BundleWriter w("audio_ui.assetbundle");
  w.AddAudio("click", qv_test::MakeWav(10));
  Write(w, "audio_ui.assetbundle");
  std::vector<bool> arrivedNone;
  mgr.LoadAudio("audio_ui.assetbundle", "none", {},
                [&](const std::shared_ptr<engine::AudioClip>& c) { arrivedNone.push_back(c == nullptr); });
  EXPECT_EQ(arrivedNone, std::vector<bool>{true});
}

TEST_F(Audio, PreLoadTwiceLeavesExactlyTheBundlesClips) {
  WriteSkillBundle({"a", "b"});
  // A planted leftover shows that preloading replaces the table instead of adding to it. After two
  // runs the size must be 2, not 3.
  mgr.Clips["stale"] = nullptr;
  mgr.PreLoadAudio();
  mgr.PreLoadAudio();
  ASSERT_EQ(mgr.Clips.size(), 2u);
  EXPECT_EQ(mgr.GetClip("a")->name(), "a");
  // An unknown name throws instead of returning null.
  EXPECT_THROW(mgr.GetClip("stale"), std::out_of_range);
}

using BundleReads = CacheMgr;

TEST_F(BundleReads, SpriteFromAClosedBundleLogsTheNullMessage) {
  engine::BundleWriter w("tex_item.assetbundle");
  w.AddTexture("tex", Picture(2, 2));
  w.AddSprite("coin", "tex", engine::Rect(0, 0, 2, 2));
  Write(w, "tex_item.assetbundle");
  std::shared_ptr<engine::Sprite> got;
  mgr.SyncLoadSpriteC("tex_item", "coin", [&](const std::shared_ptr<engine::Sprite>& s) { got = s; });
  ASSERT_TRUE(got);
  EXPECT_EQ(Count(loader, "tex_item.assetbundle"), 1);
  // An empty callback is accepted, and the load still takes its reference.
  mgr.SyncLoadSpriteC("tex_item", "coin", {});
  EXPECT_EQ(Count(loader, "tex_item.assetbundle"), 2) << "GetAb adds a reference to an open bundle";

  // Closes the bundle behind the loader's back. The record stays in the table with a closed
  // bundle, which is the state the next call has to cope with.
  loader->m_bundles["tex_item.assetbundle"].m_bundle->Unload(false);
  engine::ScopedLogCapture log;
  // Cleared first so that an old sprite cannot hide the failure. The check holds both for a
  // callback with null and for no callback.
  got = nullptr;
  mgr.SyncLoadSpriteC("tex_item", "coin", [&](const std::shared_ptr<engine::Sprite>& s) { got = s; });
  EXPECT_FALSE(got);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "load bundle is null============"));
}

// This static load finds the package root copy and adds the extension itself, but makes no record.
// The loader therefore keeps no reference count for the bundle, and the fixture's teardown closes
// it.
TEST_F(BundleReads, StandaloneBundleLoadStaysOutOfTheTable) {
  WritePlainBundle("solo.assetbundle", true);
  BundlePtr got;
  engine::Coroutine c =
      engine::StartTask(QvAssetCacheMgr::LoadAssetBundle("solo", [&](const BundlePtr& b) { got = b; }));
  ASSERT_TRUE(RunUntil([&] { return c.done(); }));
  ASSERT_TRUE(got);
  EXPECT_TRUE(loader->m_bundles.empty());

  engine::Coroutine missing = engine::StartTask(QvAssetCacheMgr::LoadAssetBundle("none", {}));
  // The missing path is noticed in the first step, so the task is finished without a frame being
  // run.
  EXPECT_TRUE(missing.done());
  EXPECT_EQ(clientErrors, std::vector<std::string>{"资源路径不存在:" + roots.packageRoot + "none.assetbundle"});
}

TEST_F(BundleReads, UnloadAssetsReleasesOneReference) {
  WritePlainBundle("u.assetbundle");
  // Two loads give a count of 2. The first unload takes it to 1 and keeps the record; the second
  // takes it to 0 and the record goes.
  loader->SyncLoadAb("u");
  loader->SyncLoadAb("u");
  QvAssetCacheMgr::UnloadAssets("u");
  EXPECT_EQ(Count(loader, "u.assetbundle"), 1);
  QvAssetCacheMgr::UnloadAssets2("u", true);
  EXPECT_FALSE(loader->FindRecord("u.assetbundle"));
}

using Helpers = CacheMgr;

TEST_F(Helpers, TextSizeIsTheSumOfGlyphAdvances) {
  engine::GameObject* label = engine::GameObject::Create("Label");
  auto* text = label->AddComponent<engine::Text>();
  // The measurement needs a real font file, so its presence is checked before it is opened.
  ASSERT_TRUE(qv_test::Installed(qv_test::kLatinFont));
  auto font = engine::Font::FromFile(qv_test::kLatinFont.path);
  ASSERT_TRUE(font);
  text->set_font(font);
  EXPECT_EQ(mgr.GetTextSize(label, 20, ""), 0.0f);
  engine::CharacterInfo a, b;
  // The expected advances are read at size 20, the size passed to GetTextSize, because advances
  // depend on the size. "AbA" then has to give twice the advance of 'A' plus that of 'b'.
  font->GetCharacterInfo(U'A', a, 20);
  font->GetCharacterInfo(U'b', b, 20);
  EXPECT_FLOAT_EQ(mgr.GetTextSize(label, 20, "AbA"), 2 * a.advance + b.advance);
  // The host object has no Text component to take a font from, and this is reported by throwing.
  EXPECT_THROW(mgr.GetTextSize(host, 20, "x"), std::invalid_argument);
}

TEST_F(Helpers, LoadResourceReadsTheBuiltInResources) {
  std::filesystem::create_directories(base_ / "res");
  std::ofstream(base_ / "res" / "UILoading.template.json") << R"({"name": "UILoading"})";
  engine::Resources::SetSearchPaths({(base_ / "res").string()});
  auto loaded = std::dynamic_pointer_cast<engine::GameObject>(mgr.LoadResource("UILoading"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->name(), "UILoading");
  EXPECT_EQ(mgr.LoadResource("Nothing"), nullptr);
  // Search paths and cache are shared by the whole process, so both are reset; otherwise a later
  // test could still be given UILoading.
  engine::Resources::ClearCache();
  engine::Resources::SetSearchPaths({});
}

using ResourceManagerTest = CacheMgr;

TEST_F(ResourceManagerTest, WholeBundleIsTheLowerCasedNameInTheDataRootOnly) {
  auto* rm = host->AddComponent<ResourceManager>();
  WritePlainBundle("panel_main.assetbundle");
  WritePlainBundle("pkg_only.assetbundle", true);
  // The name is lower-cased and given its extension before the lookup. The loader's table stays
  // empty, so this path counts no references.
  BundlePtr b = rm->LoadBundle("Panel_Main");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->path(), roots.dataRoot + "panel_main.assetbundle");
  EXPECT_TRUE(loader->m_bundles.empty());
  // A bundle that exists only in the package root is not found, because this lookup does not fall
  // back to it.
  EXPECT_EQ(rm->LoadBundle("pkg_only"), nullptr);
}

using InertLoader = LoaderTest;

TEST_F(InertLoader, InitializeCallsBackOneFrameLaterAndLoadsStayUnanswered) {
  // The bundle really exists on disk, so the silence checked below cannot be put down to a missing
  // file.
  WriteTemplateBundle("panels.assetbundle");
  auto* inert = host->AddComponent<QvLoadResources>();
  QvAssetCacheMgr::set_AssetMgr(inert);
  bool ready = false, answered = false;
  inert->StartCoroutine(inert->Initialize([&] { ready = true; }));
  // The coroutine has run its first step here and is waiting; a caller must not expect readiness
  // before the next frame.
  EXPECT_FALSE(ready);
  player->RunFrame();
  EXPECT_TRUE(ready);
  QvAssetCacheMgr& mgr = QvAssetCacheMgr::Instance();
  mgr.LoadSprite("panels", "x", {}, [&](const std::shared_ptr<engine::Sprite>&) { answered = true; });
  mgr.SyncLoadGameObject("panels", "Hero", {}, [&](engine::GameObject*) { answered = true; });
  inert->StartCoroutine(inert->AsynLoadAb("panels", [&](const BundlePtr&) { answered = true; }));
  player->RunFrames(5);
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace loader_test
