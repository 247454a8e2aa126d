/*
 * Writes asset bundles with BundleWriter, opens them again through AssetBundle and compares what
 * comes out with what went in. A shared bundle holding seven assets of six types feeds many of the
 * tests; others build small bundles for one rule, such as name matching, references between
 * bundles or broken contents. Open bundles and main-thread jobs are global state, so the fixture
 * clears both around the tests. Asynchronous requests need two passes of the main-thread queue
 * before they are done, and the tests step through these by hand or with a Player.
 */
#include "engine/assets/asset_bundle.h"

#include <gtest/gtest.h>

#include "engine/assets/audio_clip.h"
#include "engine/assets/background_loader.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/font.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/player.h"
#include "engine/core/time.h"
#include "tests/engine/assets/asset_fixtures.h"
#include "tests/support/deep_json.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/system_files.h"
#include "tests/support/wav_builder.h"

namespace engine {
namespace {

using assets_test::GradientPng;
using assets_test::GradientTexture;
using qv_test::MakeWav;
using qv_test::ScratchDir;

// Gives each test its own scratch directory and keeps the global job queue and the list of open
// bundles from leaking into the next test.
class AssetBundleTest : public ::testing::Test {
 protected:
  // The shared bundle embeds a font read from the system. A failed assertion here makes gtest skip
  // the test body, so a machine without that font gives one clear failure.
  void SetUp() override {
    MainThread::Clear();
    ASSERT_TRUE(qv_test::Installed(qv_test::kLatinFont));
  }
  // The order matters: a worker still running could queue another job after Clear, so it has to
  // finish first. The bundles left open by a test go last, with the objects loaded from them.
  void TearDown() override {
    BackgroundLoader::WaitIdle();
    MainThread::Clear();
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
  }

  // Returns the full path of the written file. EXPECT is used because ASSERT needs a void
  // function; after a failed write the test carries on and fails at the open. The file name is
  // independent of the bundle name given to the writer, and several tests use different ones.
  std::string Write(const BundleWriter& w, const std::string& file) {
    std::string error;
    EXPECT_TRUE(w.WriteToFile(dir_.File(file), error)) << error;
    return dir_.File(file);
  }

  // One of every asset type.
  static BundleWriter EveryType() {
    // The counts in LoadsAreSharedAndLoadAllFiltersByType depend on this list: seven assets, two
    // of them TextAsset (Readme and blob) and one Sprite. The sprite and the material refer to the
    // texture by its name, Atlas.
    BundleWriter w("ui_main.assetbundle");
    w.AddText("Readme", "hello 世界");
    w.AddBytes("blob", {0, 1, 2, 255});
    w.AddTexture("Atlas", *GradientTexture(8, 4));
    w.AddSprite("icon", "Atlas", Rect(2, 1, 4, 2), Vector2(0.25f, 0.5f), 50);
    w.AddAudio("click", MakeWav(800, 1, 8000));
    w.AddFont("latin", assets_test::ReadFile(qv_test::kLatinFont.path));
    Material m("UI/Default");
    m.set_color(Color(0.5f, 0.25f, 1, 1));
    m.SetFloat("_Cutoff", 0.3f);
    m.set_mainTextureScale({2, 2});
    m.set_mainTextureOffset({0.5f, 0});
    m.set_renderQueue(3100);
    w.AddMaterial("glow", m, {{"_MainTex", "Atlas"}});
    return w;
  }

  ScratchDir dir_;
};

// Loads each asset by name and type and checks the fields that EveryType set. Comparing the atlas
// by pointer, not by pixels, shows that the sprite and the material refer to the one loaded
// texture and not to copies.
TEST_F(AssetBundleTest, EveryAssetTypeRoundTrips) {
  auto bundle = AssetBundle::LoadFromFile(Write(EveryType(), "ui_main.assetbundle"));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->bundleName(), "ui_main.assetbundle");

  auto text = bundle->LoadAsset<TextAsset>("Readme");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello 世界");
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("blob")->bytes(), (Bytes{0, 1, 2, 255}));

  auto atlas = bundle->LoadAsset<Texture2D>("Atlas");
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->GetPixels32(), GradientTexture(8, 4)->GetPixels32());

  auto icon = bundle->LoadAsset<Sprite>("icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->texture(), atlas);  // the sprite shares the bundle's texture
  EXPECT_EQ(icon->rect(), Rect(2, 1, 4, 2));
  EXPECT_EQ(icon->normalizedPivot(), Vector2(0.25f, 0.5f));
  // The pixel pivot is the normalized one times the sprite's size: 0.25 * 4 = 1 and 0.5 * 2 = 1.
  EXPECT_EQ(icon->pivot(), Vector2(1, 1));
  EXPECT_FLOAT_EQ(icon->pixelsPerUnit(), 50);

  auto click = bundle->LoadAsset<AudioClip>("click");
  ASSERT_TRUE(click);
  // 800 samples at 8000 per second last 0.1 s.
  EXPECT_FLOAT_EQ(click->length(), 0.1f);

  auto latin = bundle->LoadAsset<Font>("latin");
  ASSERT_TRUE(latin);
  CharacterInfo info;
  EXPECT_TRUE(latin->GetCharacterInfo('A', info, 16));

  auto glow = bundle->LoadAsset<Material>("glow");
  ASSERT_TRUE(glow);
  EXPECT_EQ(glow->shader(), "UI/Default");
  EXPECT_EQ(glow->color(), Color(0.5f, 0.25f, 1, 1));
  EXPECT_FLOAT_EQ(glow->GetFloat("_Cutoff"), 0.3f);
  EXPECT_EQ(glow->mainTexture(), atlas);
  EXPECT_EQ(glow->mainTextureScale(), Vector2(2, 2));
  EXPECT_EQ(glow->mainTextureOffset(), Vector2(0.5f, 0));
  EXPECT_EQ(glow->renderQueue(), 3100);
}

// 4096 equal characters compress very well. Stored plainly they make the bundle larger than the
// text itself; packed, the whole bundle must stay below 1024 bytes. The reader gets no hint which
// kind it is given.
TEST_F(AssetBundleTest, EntriesAreStoredUncompressedUnlessAsked) {
  BundleWriter plain("a"), packed("a");
  const std::string text(4096, 'x');
  plain.AddText("t", text);
  packed.AddText("t", text);
  packed.SetCompressed(true);
  Bytes a, b;
  std::string error;
  ASSERT_TRUE(plain.WriteToMemory(a, error));
  ASSERT_TRUE(packed.WriteToMemory(b, error));
  EXPECT_GT(a.size(), text.size());
  EXPECT_LT(b.size(), text.size() / 4);
  auto bundle = AssetBundle::LoadFromMemory(b);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("t")->text(), text);
}

// An asset answers to its full path or to the bare stem, in any case. The stem of
// Assets/UI/Login.JSON is login, so "login.json", which has the extension but no directory,
// matches neither form.
TEST_F(AssetBundleTest, NamesMatchWithoutCaseAndByFileStem) {
  BundleWriter w("b");
  w.AddText("Assets/UI/Login.JSON", "{}");
  w.AddText("Other", "o");
  auto bundle = AssetBundle::LoadFromFile(Write(w, "b"));
  ASSERT_TRUE(bundle);
  // The names are listed in lower case and in the order they were added.
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"assets/ui/login.json", "other"}));
  for (const char* name : {"assets/ui/login.json", "ASSETS/UI/LOGIN.JSON", "login", "Login", "OTHER"})
    EXPECT_TRUE(bundle->LoadAsset(name)) << name;
  EXPECT_FALSE(bundle->LoadAsset("login.json"));
  EXPECT_FALSE(bundle->LoadAsset<Texture2D>("other"));  // right name, wrong type
}

// The sprite's own texture reference is also called "icon", so resolving it must take the type
// into account as well as the name.
TEST_F(AssetBundleTest, SameNameDifferentTypesAreKeptApart) {
  BundleWriter w("b");
  w.AddImage("icon", GradientPng(4, 4));
  w.AddSprite("icon", "icon", Rect(0, 0, 4, 4));
  // The result of the write is not checked here; a failed one would show at the ASSERT below, when
  // the bundle does not open.
  auto bundle = AssetBundle::LoadFromMemory([&] {
    Bytes out;
    std::string e;
    w.WriteToMemory(out, e);
    return out;
  }());
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->LoadAsset<Texture2D>("icon"));
  EXPECT_TRUE(bundle->LoadAsset<Sprite>("icon"));
  EXPECT_TRUE(std::dynamic_pointer_cast<Texture2D>(bundle->LoadAsset("icon")));  // untyped: first listed
  EXPECT_TRUE(std::dynamic_pointer_cast<Sprite>(bundle->LoadAsset("icon", "Sprite")));
}

// Two lookups that differ only in case must return the same object, not two loads of it. Asking
// for a type the bundle does not hold gives an empty list.
TEST_F(AssetBundleTest, LoadsAreSharedAndLoadAllFiltersByType) {
  auto bundle = AssetBundle::LoadFromFile(Write(EveryType(), "every"));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->LoadAsset<Texture2D>("atlas"), bundle->LoadAsset<Texture2D>("ATLAS"));
  EXPECT_EQ(bundle->LoadAllAssets<TextAsset>().size(), 2u);
  EXPECT_EQ(bundle->LoadAllAssets<Sprite>().size(), 1u);
  EXPECT_EQ(bundle->LoadAllAssets().size(), 7u);
  EXPECT_TRUE(bundle->LoadAllAssets<AssetBundleManifest>().empty());
}

// The bundle itself is finished after either kind of unload; the flag decides only about the
// objects loaded from it. The second round also shows that the same file can be opened again after
// an unload.
TEST_F(AssetBundleTest, UnloadWithObjectsDestroysWhatWasLoaded) {
  const std::string path = Write(EveryType(), "every");
  for (bool withObjects : {false, true}) {
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    auto tex = bundle->LoadAsset<Texture2D>("atlas");
    // Ref tells whether the object has been destroyed, which the shared pointer tex cannot: it
    // keeps the memory alive and stays non-null either way.
    Ref<Texture2D> ref(tex.get());
    bundle->Unload(withObjects);
    EXPECT_TRUE(bundle->IsDestroyed());
    EXPECT_FALSE(bundle->LoadAsset("readme"));
    EXPECT_TRUE(bundle->GetAllAssetNames().empty());
    EXPECT_EQ(bool(ref), !withObjects) << withObjects;
    EXPECT_EQ(tex->width(), 8);  // the memory stays valid for whoever still holds it
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  }
}

// Completion takes two passes even when the worker is long done, so callers can rely on the
// request not finishing in the frame that delivers the result. The callback runs once, by the time
// isDone turns true.
TEST_F(AssetBundleTest, AsyncOpenCompletesOnALaterFrame) {
  const std::string path = Write(EveryType(), "every");
  auto request = AssetBundle::LoadFromFileAsync(path);
  int completions = 0;
  request->OnCompleted([&] { ++completions; });
  EXPECT_FALSE(request->isDone());
  BackgroundLoader::WaitIdle();
  MainThread::RunPending();  // the frame in which the background open finished
  EXPECT_FALSE(request->isDone());
  MainThread::RunPending();
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(completions, 1);
  ASSERT_TRUE(request->assetBundle());
  EXPECT_TRUE(request->assetBundle()->LoadAsset<TextAsset>("readme"));
  // The lookup goes by the name stored in the bundle, without regard to case; the file on disk is
  // called "every".
  EXPECT_EQ(AssetBundle::FindLoaded("UI_MAIN.assetbundle"), request->assetBundle());
}

// The same rule as above, but with real frames and the earliest possible finish: the open starts
// during Layout and is already over when that frame's jobs run. Even then the callback has to wait
// for the next frame.
TEST_F(AssetBundleTest, AsyncOpenStartedInAFrameCompletesInALaterOne) {
  const std::string path = Write(EveryType(), "every");
  Player player(std::make_unique<VirtualClock>(0.02));
  std::shared_ptr<AssetBundleCreateRequest> request;
  int startFrame = -1, doneFrame = -1;
  player.AddHook(FrameStage::Layout, [&] {
    // The hook runs in every frame, but only the first call may start a request.
    if (request) return;
    startFrame = Time::frameCount();
    request = AssetBundle::LoadFromFileAsync(path);
    request->OnCompleted([&] { doneFrame = Time::frameCount(); });
    BackgroundLoader::WaitIdle();  // the open is over before this frame's main-thread jobs run
  });
  // The limit of 10 frames turns a request that never completes into a failure and not an endless
  // loop.
  ASSERT_TRUE(player.RunUntil([&] { return request && request->isDone(); }, 10));
  EXPECT_EQ(doneFrame, startFrame + 1);
  EXPECT_TRUE(request->assetBundle());
}

// A failed open still completes, or whoever waits for it would wait forever. The request has a
// null bundle and an error text, and the file is named in the log exactly once.
TEST_F(AssetBundleTest, AsyncOpenOfABadFileCompletesWithTheError) {
  ScopedLogCapture log;
  auto request = AssetBundle::LoadFromFileAsync(dir_.File("missing.assetbundle"));
  BackgroundLoader::WaitIdle();
  MainThread::RunPending();
  MainThread::RunPending();
  ASSERT_TRUE(request->isDone());
  EXPECT_FALSE(request->assetBundle());
  EXPECT_NE(request->error().find("missing.assetbundle"), std::string::npos);
  EXPECT_EQ(log.Count("missing.assetbundle"), 1);
}

// An unknown name completes on the same schedule as a good one, with a null asset. The loaded
// sprite is the same object that a synchronous load returns.
TEST_F(AssetBundleTest, AsyncAssetLoadCompletesOnALaterFrame) {
  auto bundle = AssetBundle::LoadFromFile(Write(EveryType(), "every"));
  auto request = bundle->LoadAssetAsync<Sprite>("icon");
  auto missing = bundle->LoadAssetAsync<Sprite>("nothing");
  MainThread::RunPending();
  EXPECT_FALSE(request->isDone());
  MainThread::RunPending();
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->assetAs<Sprite>(), bundle->LoadAsset<Sprite>("icon"));
  ASSERT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->asset());
}

// A path of the form archive!entry opens a bundle stored inside another zip. path() gives back the
// whole combined form, and an error for a missing entry names that entry.
TEST_F(AssetBundleTest, BundlesOpenFromInsideTheApplicationPackage) {
  Bytes bundle_bytes;
  std::string error;
  ASSERT_TRUE(EveryType().WriteToMemory(bundle_bytes, error));
  // The bundle is binary and may contain zero bytes, so the string is built from a range and not
  // from a C string.
  dir_.Write("game.apk", assets_test::RawZip(
                             {{"assets/ui_main.assetbundle", std::string(bundle_bytes.begin(), bundle_bytes.end())}}));
  const std::string apk = dir_.File("game.apk");
  auto bundle = AssetBundle::LoadFromFile(apk + "!assets/ui_main.assetbundle");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->path(), apk + "!assets/ui_main.assetbundle");
  EXPECT_TRUE(bundle->LoadAsset<Sprite>("icon"));

  error.clear();
  EXPECT_FALSE(AssetBundle::LoadFromFileError(apk + "!assets/none.assetbundle", error));
  EXPECT_NE(error.find("none.assetbundle"), std::string::npos) << error;
}

// The raw Add accepts these contents, so the bundle is written and opens normally, and the damage
// shows only when an asset is loaded. One bad entry must not affect the others: pic still loads at
// the end.
TEST_F(AssetBundleTest, BrokenEntriesFailAtLoadNamingBundleAndAsset) {
  BundleWriter w("b");
  w.Add("pic", "Texture2D", GradientPng(2, 2));
  auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  // The contents fail for different reasons: a sprite without a texture, unclosed JSON, bytes that
  // are no font or sound, a reference to a bundle that is not open, and JSON nested very deep,
  // once at the top and once inside a template.
  w.Add("bad_sprite", "Sprite", bytes("{}"));
  w.Add("bad_json", "Material", bytes("[1"));
  w.Add("bad_font", "Font", {1, 2, 3});
  w.Add("bad_clip", "AudioClip", {1, 2, 3});
  w.Add("far_sprite", "Sprite", bytes(R"({"texture":{"bundle":"not_open","name":"x"}})"));
  w.Add("deep_material", "Material", bytes(qv_test::DeepArray()));
  w.Add("deep_template", "GameObject", bytes(R"({"name":"T","children":)" + qv_test::DeepArray() + "}"));
  auto bundle = AssetBundle::LoadFromFile(Write(w, "broken.assetbundle"));
  ASSERT_TRUE(bundle);
  for (const char* name :
       {"bad_sprite", "bad_json", "bad_font", "bad_clip", "far_sprite", "deep_material", "deep_template"}) {
    // A fresh capture for each name, so the count of one covers this load alone. That single entry
    // has to hold both the bundle's file name and the asset's name.
    ScopedLogCapture log;
    EXPECT_FALSE(bundle->LoadAsset(name)) << name;
    ASSERT_EQ(log.entries().size(), 1u) << name;
    EXPECT_NE(log.entries()[0].text.find("broken.assetbundle"), std::string::npos) << name;
    EXPECT_NE(log.entries()[0].text.find(name), std::string::npos) << name;
  }
  EXPECT_TRUE(bundle->LoadAsset<Texture2D>("pic"));
}

// Adding only collects the assets; the refusal comes from WriteToFile, with an error naming the
// culprit. "A" and "a" count as duplicates because names match without case, and "__bundle.json"
// is the name the bundle keeps for its own index.
TEST_F(AssetBundleTest, WriterRefusesBundlesItCannotReadBack) {
  const struct {
    const char* what;
    std::function<void(BundleWriter&)> add;
    const char* mentions;
  } cases[] = {
      {"duplicate", [](BundleWriter& w) { w.AddText("A", "1"), w.AddText("a", "2"); }, "twice"},
      {"broken picture",
       [](BundleWriter& w) {
         w.AddImage("p", {1, 2, 3});
       },
       "\"p\""},
      {"sprite without texture", [](BundleWriter& w) { w.AddSprite("s", "nope", Rect(0, 0, 1, 1)); }, "nope"},
      {"unknown type", [](BundleWriter& w) { w.Add("x", "Mesh", {}); }, "Mesh"},
      {"escaping name", [](BundleWriter& w) { w.AddText("../x", "1"); }, "../x"},
      {"index name", [](BundleWriter& w) { w.AddText("__bundle.json", "1"); }, "__bundle.json"},
  };
  for (const auto& c : cases) {
    BundleWriter w("w.assetbundle");
    c.add(w);
    std::string error;
    EXPECT_FALSE(w.WriteToFile(dir_.File("w.assetbundle"), error)) << c.what;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
    // A refused bundle must leave nothing on disk. The cases share one path, so a leftover from an
    // earlier case would show up here too.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("w.assetbundle"))) << c.what;
  }
}

// A reference is either a plain name in the same bundle or an object with bundle and name. The
// material spells both in capitals, so this also checks that references ignore case.
TEST_F(AssetBundleTest, ReferencesReachAssetsInDependencyBundles) {
  BundleWriter common("common.assetbundle");
  common.AddTexture("shared", *GradientTexture(4, 4));
  BundleWriter ui("ui.assetbundle");
  ui.AddSprite("btn", BundleWriter::Json{{"bundle", "common.assetbundle"}, {"name", "shared"}}, Rect(0, 0, 2, 2));
  ui.AddMaterial("m", Material("s"), {{"_MainTex", {{"bundle", "COMMON.assetbundle"}, {"name", "SHARED"}}}});
  const std::string ui_path = Write(ui, "ui.assetbundle");

  {  // before its dependency is open the reference cannot resolve
    auto early = AssetBundle::LoadFromFile(ui_path);
    ScopedLogCapture log;
    EXPECT_FALSE(early->LoadAsset<Sprite>("btn"));
    EXPECT_EQ(log.Count("common.assetbundle"), 1);
    // Closes the first copy, so that the same file can be opened afresh once its dependency is
    // there.
    early->Unload(true);
  }
  // The dependency has to be open when the sprite is loaded, because references are looked up
  // among the open bundles. Sprite and material must then end up with the very texture object that
  // dep returns.
  auto dep = AssetBundle::LoadFromFile(Write(common, "common.assetbundle"));
  auto bundle = AssetBundle::LoadFromFile(ui_path);
  auto btn = bundle->LoadAsset<Sprite>("btn");
  ASSERT_TRUE(btn);
  EXPECT_EQ(btn->texture(), dep->LoadAsset<Texture2D>("shared"));
  EXPECT_EQ(bundle->LoadAsset<Material>("m")->mainTexture(), btn->texture());
}

}  // namespace
}  // namespace engine
