/*
 * Runs the packer in-process on a small game tree and checks its output with the engine's own
 * readers: manifest, assets, Lua bundles and the control files. Each test gets a fresh scratch
 * folder with src filled and out not yet made. The parameterised part first makes a good build,
 * then spoils one source and expects an error that names it, with the earlier output unchanged.
 */
#include "tools/qvpack/build.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "assets/encrypt_util.h"
#include "data/util.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_file_source.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_types.h"
#include "tests/tools/qvpack/support/pack_fixtures.h"
#include "tools/qvpack/control_files.h"
#include "tools/qvpack/list.h"

namespace qvpack {
namespace {

using qvpack_test::ReadFile;
using qvpack_test::WriteFile;
using ::testing::HasSubstr;

// Holds the source and output folders and the helpers that build and open bundles. Both folders
// sit side by side in one scratch folder, which lets tests count its entries to find leftovers.
class QvpackBuildTest : public ::testing::Test {
 protected:
  void SetUp() override { qvpack_test::WriteSmallGame(src_); }
  // The list of loaded bundles is reached through a static call and is not tied to the fixture, so
  // it is emptied here to keep one test's bundles out of the next.
  void TearDown() override {
    for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
  }

  // No versions are set, so they come from version.json; a test that wants others changes the
  // returned copy.
  BuildOptions Options() const {
    BuildOptions o;
    o.src = src_;
    o.out = out_;
    o.key = DefaultContentKey();
    o.engineLib = DefaultEngineLib();
    return o;
  }
  // Drops the summary; tests that look at warnings call RunBuild themselves.
  bool Build(std::string& error) {
    BuildSummary s;
    return RunBuild(Options(), s, error);
  }
  // A failed ASSERT returns from this helper only. The calling test is marked as failed but runs
  // on, so its later checks may report follow-up errors.
  void BuildOk() {
    std::string error;
    ASSERT_TRUE(Build(error)) << error;
  }
  // The Lua bundle file unscrambled and opened as the script host does.
  std::shared_ptr<engine::AssetBundle> OpenLua(const std::string& name) {
    std::string raw = ReadFile(out_ / name);
    engine::Bytes bytes(raw.begin(), raw.end());
    // XOR with the same key is its own inverse, so the packing routine also unscrambles.
    EncryptUtil::packXor(bytes, DefaultContentKey());
    std::string error;
    auto b = engine::AssetBundle::LoadFromMemoryError(std::move(bytes), error);
    // EXPECT lets the helper go on and return null, so callers must test the pointer before use.
    EXPECT_TRUE(b) << name << ": " << error;
    return b;
  }

  qv_test::ScratchDir dir_;
  // Both paths are computed from dir_, so they must stay declared after it: members are
  // initialised in order of declaration.
  fs::path src_ = dir_ / "src", out_ = dir_ / "out";
};

TEST_F(QvpackBuildTest, ManifestListsEveryBundleWithItsDependencies) {
  BuildOk();
  auto m = engine::AssetBundle::LoadFromFile((out_ / "StreamingAssets").string());
  ASSERT_TRUE(m);
  auto manifest = m->LoadAsset<engine::AssetBundleManifest>(engine::AssetBundleManifest::kAssetName);
  ASSERT_TRUE(manifest);
  // ElementsAre checks the exact list and its order, so a Lua bundle turning up in the manifest
  // would fail here. Those are listed in files.txt but not in the manifest.
  EXPECT_THAT(manifest->GetAllAssetBundles(), ::testing::ElementsAre("ui_common.assetbundle", "ui_main.assetbundle"));
  EXPECT_THAT(manifest->GetAllDependencies("ui_main.assetbundle"), ::testing::ElementsAre("ui_common.assetbundle"));

  std::ostringstream listing;
  std::string error;
  ASSERT_TRUE(ListBundle((out_ / "StreamingAssets").string(), DefaultContentKey(), listing, error)) << error;
  EXPECT_THAT(listing.str(), HasSubstr("ui_main.assetbundle: ui_common.assetbundle\n"));
  // Clears the text of the first listing; the exact comparison below would otherwise see both.
  listing.str("");
  ASSERT_TRUE(ListBundle((out_ / "ui_common.assetbundle").string(), DefaultContentKey(), listing, error)) << error;
  // One picture yields two assets of the same name, a Texture2D and a Sprite, which is why loading
  // \"btn\" needs the type as well.
  EXPECT_EQ(listing.str(), "bundle ui_common.assetbundle\nbtn.png\tTexture2D\nbtn.png\tSprite\nclick.wav\tAudioClip\n");
}

TEST_F(QvpackBuildTest, EngineReaderLoadsAssetsAndTheCrossBundleReference) {
  BuildOk();
  // The types are registered before any bundle is opened, since the prefab names its component by
  // the string \"engine.Image\".
  engine::RegisterAssetTypes();
  engine::RegisterUiTypes();
  engine::Player player(std::make_unique<engine::VirtualClock>(0.02));
  auto common = engine::AssetBundle::LoadFromFile((out_ / "ui_common.assetbundle").string());
  ASSERT_TRUE(common);
  auto tex = common->LoadAsset<engine::Texture2D>("btn");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 4);
  EXPECT_EQ(tex->height(), 2);
  auto sprite = common->LoadAsset<engine::Sprite>("btn");
  ASSERT_TRUE(sprite);
  // The sprite made from a plain picture spans the full width of 4 pixels.
  EXPECT_EQ(sprite->rect().width, 4);
  auto clip = common->LoadAsset<engine::AudioClip>("click");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 800);

  // The dependency is open first, as the bundle loader does.
  auto main = engine::AssetBundle::LoadFromFile((out_ / "ui_main.assetbundle").string());
  ASSERT_TRUE(main);
  // Collects log output during the load, so a failed load can print the engine's errors in the
  // assertion message.
  engine::ScopedLogCapture log;
  auto panel = main->LoadAsset<engine::GameObject>("panel");
  ASSERT_TRUE(panel) << ::testing::PrintToString(log.texts(engine::LogLevel::Error));
  auto* icon = panel->transform()->Find("Icon");
  ASSERT_TRUE(icon);
  auto* image = icon->gameObject()->GetComponent<engine::Image>();
  ASSERT_TRUE(image);
  // Compares pointers: the reference must lead to the very sprite already loaded from ui_common,
  // not to a second copy.
  EXPECT_EQ(image->sprite(), sprite);
}

TEST_F(QvpackBuildTest, LuaBundlesFollowTheLoadersModuleRuleAndUnscrambleWithTheKey) {
  BuildOk();
  // Scrambled on disk: the plain reader must not see a bundle there.
  std::string ignored;
  // Only the failure counts here; the message is not checked.
  EXPECT_FALSE(engine::AssetBundle::LoadFromFileError((out_ / "lua/lua_logic.assetbundle").string(), ignored));

  engine::LuaFileSource source;
  source.SetBundleMode(true);
  std::vector<std::shared_ptr<engine::AssetBundle>> open;
  // Keys come from the lower-cased folder path joined with underscores: UI/Bag/BagPanel.lua lies
  // in lua_ui_bag, and Main.lua, having no folder, in lua.
  for (const char* key : {"lua", "lua_logic", "lua_ui_bag", "lua_engine"}) {
    auto b = OpenLua(std::string("lua/") + key + ".assetbundle");
    ASSERT_TRUE(b);
    open.push_back(b);
    // The lambda captures the bundle pointer by value and so keeps the bundle alive as long as the
    // source holds it. An asset that is not there becomes nullopt instead of an empty script.
    source.AddSearchBundle(key, [b](const std::string& asset) -> std::optional<std::string> {
      auto t = b->LoadAsset<engine::TextAsset>(asset);
      if (!t) return std::nullopt;
      return t->text();
    });
  }
  // Module names are tried both with dots, as here, and with slashes, as for BagPanel below; both
  // must reach the right bundle.
  EXPECT_EQ(source.ReadFile("Logic.Network"), std::string(qvpack_test::kNetworkLua));
  EXPECT_EQ(source.ReadFile("Main"), "function Main() end\n");
  EXPECT_EQ(source.ReadFile("UI/Bag/BagPanel"), "BagPanel = {}\n");
  auto vector3 = source.ReadFile("Engine.Vector3");
  ASSERT_TRUE(vector3);
  // The engine's library must arrive byte for byte as it is in its source folder, with no
  // rewriting on the way.
  EXPECT_EQ(*vector3, ReadFile(fs::path(DefaultEngineLib()) / "Engine/Vector3.lua"));
}

TEST_F(QvpackBuildTest, FilesTxtMatchesEveryFileByTheClientsMd5) {
  BuildOk();
  std::vector<ResourceFile> listed;
  std::string error;
  ASSERT_TRUE(ParseFilesTxt(ReadFile(out_ / "files.txt"), "files.txt", listed, error)) << error;
  std::set<std::string> paths;
  for (const auto& e : listed) {
    SCOPED_TRACE(e.path);
    EXPECT_EQ(e.name, e.path);
    // The hash and size are taken from the file on disk, scrambled for Lua bundles, since that is
    // what a client downloads.
    EXPECT_EQ(e.md5, Util::md5file((out_ / e.path).string()));
    EXPECT_EQ(e.size, static_cast<int64_t>(fs::file_size(out_ / e.path)));
    paths.insert(e.path);
  }
  std::set<std::string> on_disk;
  for (const auto& f : fs::recursive_directory_iterator(out_))
    if (f.is_regular_file()) on_disk.insert(fs::relative(f.path(), out_).string());
  // The control files are not listed in files.txt. Erasing them makes the sets comparable, and the
  // count of 1 proves that each was written.
  for (const char* control : {"files.txt", "version.txt", "buildversion.txt"}) EXPECT_EQ(on_disk.erase(control), 1u);
  // Equality works both ways: no listed path without a file, and no file left off the list.
  EXPECT_EQ(paths, on_disk);
  EXPECT_TRUE(paths.count("zzq_res/zzq_loading.png"));
  EXPECT_EQ(ReadFile(out_ / "version.txt"), "3|1001");
  EXPECT_EQ(ReadFile(out_ / "buildversion.txt"), "b7");  // compared whole by the client: no line break
}

TEST_F(QvpackBuildTest, VersionOptionsOverrideTheSourceFile) {
  BuildOptions o = Options();
  // All three values differ from version.json (3, 1001, b7), so one that was ignored would show.
  o.packageVersion = 12;
  o.gameVersion = "2000";
  o.buildVersion = "nightly 5";
  BuildSummary s;
  std::string error;
  ASSERT_TRUE(RunBuild(o, s, error)) << error;
  EXPECT_EQ(ReadFile(out_ / "version.txt"), "12|2000");
  EXPECT_EQ(ReadFile(out_ / "buildversion.txt"), "nightly 5");
}

TEST_F(QvpackBuildTest, RebuildReplacesAnEarlierBuildAndLeavesNoStagingBehind) {
  BuildOk();
  // This was the only script in UI/Bag, so the second build has no reason to write lua_ui_bag, and
  // a leftover from the first would show.
  fs::remove(src_ / "lua/UI/Bag/BagPanel.lua");
  BuildOk();
  EXPECT_FALSE(fs::exists(out_ / "lua/lua_ui_bag.assetbundle"));
  EXPECT_THAT(ReadFile(out_ / "files.txt"), ::testing::Not(HasSubstr("lua_ui_bag")));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 2u);  // src and out
}

TEST_F(QvpackBuildTest, WarnsAboutScriptsTheHostNeverLoads) {
  // The script is valid and gets packed, but into lua_game, a bundle the script host does not
  // open. That is worth a warning and must not stop the build.
  WriteFile(src_ / "lua/Game/Rules.lua", "Rules = {}\n");
  BuildSummary s;
  std::string error;
  ASSERT_TRUE(RunBuild(Options(), s, error)) << error;
  ASSERT_EQ(s.warnings.size(), 1u);  // Logic, UI/Bag, Main and the engine's library are all loaded
  EXPECT_THAT(s.warnings[0], HasSubstr("Game/Rules.lua"));
  EXPECT_THAT(s.warnings[0], HasSubstr("lua/lua_game.assetbundle"));
}

TEST_F(QvpackBuildTest, RefusesToReplaceAFolderThatIsNoBuild) {
  // The output folder exists but holds only a foreign file. The build must refuse before it
  // touches anything, so the note is read back afterwards.
  WriteFile(out_ / "notes.txt", "mine");
  std::string error;
  EXPECT_FALSE(Build(error));
  EXPECT_THAT(error, HasSubstr("not a build output"));
  EXPECT_EQ(ReadFile(out_ / "notes.txt"), "mine");
}

// Each bad source stops the build with a message naming the file, and the earlier build stays as it was.
struct BadSource {
  // Also becomes the test's name, so these texts must stay different from each other even after
  // punctuation turns into underscores.
  const char* what;
  std::function<void(const fs::path& src)> spoil;
  // Every part must occur in the error, in no set order.
  std::vector<const char*> message;
};

class QvpackBadSourceTest : public QvpackBuildTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(QvpackBadSourceTest, StopsWithItsMessageAndLeavesOutUntouched) {
  // The good build comes first for two reasons: it proves the source was fine before it was
  // spoilt, and it leaves an output that the failing build could damage.
  BuildOk();
  const auto before = qvpack_test::Snapshot(out_);
  GetParam().spoil(src_);
  std::string error;
  EXPECT_FALSE(Build(error));
  for (const char* part : GetParam().message) EXPECT_THAT(error, HasSubstr(part));
  // Compares names and contents, so a changed, added or missing file fails the test.
  EXPECT_EQ(qvpack_test::Snapshot(out_), before);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path())) ++entries;
  // Still just src and out: a failed build must clear away its staging folder too.
  EXPECT_EQ(entries, 2u);
}

// Replaces the prefab with one whose Image sits on the root. spriteRef is pasted in as raw JSON,
// so it must be a complete value such as an object.
void Panel(const fs::path& src, const std::string& spriteRef) {
  WriteFile(src / "bundles/ui_main/panel.prefab.json",
            R"({"name": "Panel", "components": [{"type": "engine.Image", "fields": {"sprite": )" + spriteRef + "}}]}");
}

// Each case breaks one thing in the small game and leaves the rest valid, so the error can only
// come from that change. A new case needs a unique first text and message parts that name the
// spoilt file or bundle.
const BadSource kBadSources[] = {
    {"missing referenced asset",
     [](const fs::path& s) { Panel(s, R"({"bundle": "ui_common.assetbundle", "name": "gone", "type": "Sprite"})"); },
     {"panel.prefab.json", "\"gone\"", "ui_common.assetbundle"}},
    {"missing same-bundle asset",
     [](const fs::path& s) { Panel(s, R"({"$asset": "nothere"})"); },
     {"panel.prefab.json", "\"nothere\""}},
    {"reference outside the dependencies",
     [](const fs::path& s) { fs::remove(s / "bundles/ui_main/bundle.json"); },
     {"panel.prefab.json", "not among the dependencies of ui_main.assetbundle"}},
    {"reference to a bundle not built",
     [](const fs::path& s) { Panel(s, R"({"bundle": "ui_gone.assetbundle", "name": "btn"})"); },
     {"panel.prefab.json", "ui_gone.assetbundle"}},
    {"reference by a short bundle name the loader cannot find",
     [](const fs::path& s) { Panel(s, R"({"bundle": "ui_common", "name": "btn"})"); },
     {"panel.prefab.json", "full name \"ui_common.assetbundle\""}},
    {"sprite file naming a missing texture",
     [](const fs::path& s) {
       // The file is well-formed and only its texture name matches nothing, as ui_common holds
       // just btn.png and click.wav.
       WriteFile(s / "bundles/ui_common/icon.sprite.json", R"({"texture": "nope", "rect": [0, 0, 1, 1]})");
     },
     {"icon.sprite.json", "\"nope\""}},
    {"dependency cycle",
     [](const fs::path& s) { WriteFile(s / "bundles/ui_common/bundle.json", R"({"dependencies": ["ui_main"]})"); },
     {"dependency cycle", "ui_main.assetbundle", "ui_common.assetbundle"}},
    {"unknown dependency",
     [](const fs::path& s) { WriteFile(s / "bundles/ui_main/bundle.json", R"({"dependencies": ["ui_base"]})"); },
     {"ui_main/bundle.json", "ui_base.assetbundle"}},
    {"misspelt bundle option",
     [](const fs::path& s) { WriteFile(s / "bundles/ui_main/bundle.json", R"({"dependecies": ["ui_common"]})"); },
     {"ui_main/bundle.json", "unknown key \"dependecies\""}},
    {"Lua syntax error",
     [](const fs::path& s) { WriteFile(s / "lua/Logic/Broken.lua", "local x = \nfunction (\n"); },
     {"Lua syntax error", "Logic/Broken.lua:"}},
    {"script name the loader cannot reach",
     [](const fs::path& s) { WriteFile(s / "lua/Logic/net.v2.lua", "x = 1"); },
     {"Logic/net.v2.lua", "'.'"}},
    {"two scripts for one module",
     [](const fs::path& s) { WriteFile(s / "lua/logic/network.lua", "x = 1"); },
     {"Logic/Network.lua", "logic/network.lua", "network.lua.bytes"}},
    {"not a script", [](const fs::path& s) { WriteFile(s / "lua/Logic/readme.md", "x"); }, {"Logic/readme.md"}},
    {"corrupt picture",
     [](const fs::path& s) { WriteFile(s / "bundles/ui_common/bad.png", "not a png"); },
     {"ui_common/bad.png", "picture"}},
    {"corrupt sound",
     [](const fs::path& s) { WriteFile(s / "bundles/ui_common/bad.wav", "RIFF"); },
     {"ui_common/bad.wav", "sound"}},
    {"broken template JSON",
     [](const fs::path& s) { WriteFile(s / "bundles/ui_main/panel.prefab.json", "{\"name\": "); },
     {"ui_main/panel.prefab.json", "JSON"}},
    {"unknown kind of file",
     [](const fs::path& s) { WriteFile(s / "bundles/ui_main/model.fbx", "x"); },
     {"ui_main/model.fbx", "no asset type"}},
    {"game version that cannot name a folder",
     [](const fs::path& s) { WriteFile(s / "version.json", R"({"game": "10/01"})"); },
     {"version.json", "10/01"}},
};

// GoogleTest accepts only letters, digits and underscores in these names, so \"missing same-bundle
// asset\" becomes missing_same_bundle_asset. The cast is needed because isalnum is undefined for
// negative char values.
INSTANTIATE_TEST_SUITE_P(Sources, QvpackBadSourceTest, ::testing::ValuesIn(kBadSources), [](const auto& info) {
  std::string n = info.param.what;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
}  // namespace qvpack
