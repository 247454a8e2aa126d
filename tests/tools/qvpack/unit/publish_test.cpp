// `update`, `package` and `list` on a built small game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "assets/storage_layout.h"
#include "engine/assets/asset_bundle.h"
#include "engine/io/zip_file.h"
#include "tests/tools/qvpack/support/pack_fixtures.h"
#include "tools/qvpack/build.h"
#include "tools/qvpack/list.h"
#include "tools/qvpack/package.h"
#include "tools/qvpack/update.h"

namespace qvpack {
namespace {

using qvpack_test::ReadFile;
using qvpack_test::Snapshot;
using qvpack_test::WriteFile;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each test starts from a fresh build of the small game in its own scratch directory. server_ and
// app_ are only paths until a test publishes or packages into them. If the build fails, the fatal
// assertion in SetUp keeps the test body from running, so the failure shows up as a build error.
class QvpackPublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvpack_test::WriteSmallGame(src_);
    BuildOptions o;
    o.src = src_;
    o.out = build_;
    o.key = DefaultContentKey();
    o.engineLib = DefaultEngineLib();
    BuildSummary s;
    std::string error;
    ASSERT_TRUE(RunBuild(o, s, error)) << error;
  }
  // Loaded bundles are kept in an engine-wide list, so one that a test opened would still be there
  // for the next test if it were not unloaded here.
  void TearDown() override {
    for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
  }
  UpdateOptions Update() const {
    UpdateOptions u;
    u.build = build_;
    u.server = server_;
    return u;
  }

  qv_test::ScratchDir dir_;
  // These are initialised from dir_, so dir_ has to stay declared before them.
  fs::path src_ = dir_ / "src", build_ = dir_ / "build", server_ = dir_ / "server", app_ = dir_ / "app";
};

TEST_F(QvpackPublishTest, UpdateWritesVersionWithReviewEntriesAndTheVersionFolder) {
  // Puts another version on the server first, to show that publishing 1001 leaves its neighbour
  // alone.
  WriteFile(server_ / "1000/files.txt", "older version\n");
  UpdateOptions u = Update();
  u.reviews = {"201:b6", "305"};  // a bare sub-channel takes this build's identifier
  std::string line, error;
  ASSERT_TRUE(RunUpdate(u, line, error)) << error;
  EXPECT_EQ(ReadFile(server_ / "version.txt"), "3|1001|201:b6|305:b7");
  EXPECT_EQ(line, "3|1001|201:b6|305:b7");
  EXPECT_EQ(ReadFile(server_ / "1001/files.txt"), ReadFile(build_ / "files.txt"));
  auto served = Snapshot(server_ / "1001");
  auto built = Snapshot(build_);
  // The version folder must equal the build except for its two version files, so these are taken
  // out of the expected side. The version line is published at the server root instead.
  built.erase("version.txt");
  built.erase("buildversion.txt");
  EXPECT_EQ(served, built);
  EXPECT_EQ(ReadFile(server_ / "1000/files.txt"), "older version\n");  // other versions stay
}

TEST_F(QvpackPublishTest, UpdateOverridesVersionsAndReplacesItsOwnFolder) {
  std::string line, error;
  UpdateOptions u = Update();
  u.gameVersion = "1002";
  ASSERT_TRUE(RunUpdate(u, line, error)) << error;
  // A file the build does not have, planted between two updates to the same version. It survives
  // if the second update merely copies over the folder, and disappears if the folder is replaced.
  WriteFile(server_ / "1002/stale.bin", "x");
  u.packageVersion = 4;
  ASSERT_TRUE(RunUpdate(u, line, error)) << error;
  // Both values come from the options; the build's own line would have begun with 3|1001.
  EXPECT_EQ(ReadFile(server_ / "version.txt"), "4|1002");
  EXPECT_FALSE(fs::exists(server_ / "1002/stale.bin"));
}

struct BadUpdate {
  const char* what;
  // Gets the options as well as the build folder, so a case can break either the request or the
  // files it refers to.
  std::function<void(UpdateOptions&, const fs::path& build)> spoil;
  const char* message;
};

class QvpackBadUpdateTest : public QvpackPublishTest, public ::testing::WithParamInterface<BadUpdate> {};

// A good update runs first so that the server has content to lose. The second one aims at 1005, a
// version not yet published, so a folder left behind by a failed attempt would show in the
// snapshot too.
TEST_P(QvpackBadUpdateTest, FailsAndLeavesTheServerAsItWas) {
  std::string line, error;
  ASSERT_TRUE(RunUpdate(Update(), line, error)) << error;
  const auto before = Snapshot(server_);
  UpdateOptions u = Update();
  u.gameVersion = "1005";
  // Must run after the first update and the snapshot, because some cases damage the build folder
  // that the good update reads.
  GetParam().spoil(u, build_);
  EXPECT_FALSE(RunUpdate(u, line, error));
  EXPECT_THAT(error, HasSubstr(GetParam().message));
  EXPECT_EQ(Snapshot(server_), before);
}

// The edited and the removed file are caught because files.txt still describes the build as it was
// made. The other cases are caught by the form of a value, and the message has to quote the value
// or say what is wrong with the path.
const BadUpdate kBadUpdates[] = {
    {"file changed after the build",
     [](UpdateOptions&, const fs::path& b) { WriteFile(b / "ui_main.assetbundle", "edited"); },
     "ui_main.assetbundle does not match"},
    {"file missing from the build", [](UpdateOptions&, const fs::path& b) { fs::remove(b / "StreamingAssets"); },
     "StreamingAssets"},
    {"review entry breaking the version line", [](UpdateOptions& u, const fs::path&) { u.reviews = {"201:b|7"}; },
     "201:b|7"},
    {"review entry without a sub-channel", [](UpdateOptions& u, const fs::path&) { u.reviews = {":b7"}; }, ":b7"},
    {"game version with a slash", [](UpdateOptions& u, const fs::path&) { u.gameVersion = "../up"; }, "../up"},
    {"listed path leaving the build",
     [](UpdateOptions&, const fs::path& b) { WriteFile(b / "files.txt", "x|0|1|../secret\n"); }, "leaves the folder"},
};

// GoogleTest accepts only letters, digits and underscores in these names, so "file changed after
// the build" becomes "file_changed_after_the_build". Names must also be unique, so two
// descriptions may not differ in punctuation alone. The cast matters because isalnum is undefined
// for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, QvpackBadUpdateTest, ::testing::ValuesIn(kBadUpdates), [](const auto& info) {
  std::string n = info.param.what;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

TEST_F(QvpackPublishTest, DesktopPackageHoldsTheBuildAndTheResources) {
  PackageOptions p;
  p.build = build_;
  p.out = app_;
  p.resources = src_ / "resources";
  std::string error;
  ASSERT_TRUE(RunPackage(p, error)) << error;
  // Here the whole build is compared, including the two version files that an update keeps out of
  // its version folder.
  EXPECT_EQ(Snapshot(app_ / "StreamingAssets"), Snapshot(build_));
  EXPECT_EQ(ReadFile(app_ / "Resources/Canvas.template.json"), ReadFile(src_ / "resources/Canvas.template.json"));
}

TEST_F(QvpackPublishTest, AndroidPackageIsReadWhereTheClientLooks) {
  PackageOptions p;
  p.build = build_;
  p.out = app_;
  p.resources = src_ / "resources";
  p.android = true;
  std::string error;
  ASSERT_TRUE(RunPackage(p, error)) << error;
  const fs::path apk = app_ / "app.apk";
  EXPECT_TRUE(fs::exists(app_ / "Resources/Canvas.template.json"));
  // On Android the build goes into the apk alone, while the resources stay beside it as plain
  // files.
  EXPECT_FALSE(fs::exists(app_ / "StreamingAssets"));

  // Asks the client's own StorageRoots where it would look, given only the platform and the apk
  // path, so packer and client are held to the same layout.
  HostFacts host;
  host.platform = "android";
  host.packagePath = apk.string();
  const StorageRoots roots = StorageRoots::For(host);
  // The package root URL is "jar:file://<apk>!/<entry prefix>": the entries must carry that prefix.
  ASSERT_EQ(roots.packageRoot, "jar:file://" + apk.string() + "!/" + kApkAssetPrefix);
  std::vector<uint8_t> bytes;
  // The prefix is part of the entry's name inside the archive, so prefix plus "files.txt" is the
  // complete name to look up.
  ASSERT_TRUE(engine::ReadZipEntry(apk.string(), std::string(kApkAssetPrefix) + "files.txt", &bytes, &error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadFile(build_ / "files.txt"));
  // Bundles left in the package open through the in-package bundle path.
  auto bundle = engine::AssetBundle::LoadFromFileError(roots.inPackagePath + "ui_common.assetbundle", error);
  ASSERT_TRUE(bundle) << error;
  EXPECT_TRUE(bundle->Contains("btn"));
}

TEST_F(QvpackPublishTest, PackageRefusesBadInputsWithoutTouchingOut) {
  PackageOptions p;
  p.build = build_;
  p.out = app_;
  p.resources = src_ / "resources";
  std::string error;
  ASSERT_TRUE(RunPackage(p, error)) << error;
  // The good package above gives the output folder content to lose. This one snapshot is compared
  // after both refusals, so it covers them together.
  const auto before = Snapshot(app_);

  // The JSON ends in the middle of an object, so the resources are refused while the build is
  // still good.
  WriteFile(src_ / "resources/Main.scene.json", "{\"scene\": ");
  EXPECT_FALSE(RunPackage(p, error));
  EXPECT_THAT(error, HasSubstr("Main.scene.json"));

  // With the resources cleared, the broken scene is out of play and the second refusal can only
  // come from the build path, which now points at the sources.
  p.resources.clear();
  p.build = src_;
  EXPECT_FALSE(RunPackage(p, error));
  EXPECT_THAT(error, HasSubstr("is not a build"));
  EXPECT_EQ(Snapshot(app_), before);
}

// Three ways for a bundle to be unreadable: a key it was not built with, a file cut to its first
// 100 bytes, and no file at all. Each message must name the file concerned.
TEST_F(QvpackPublishTest, ListNamesWhatIsWrongWithABundle) {
  std::ostringstream out;
  std::string error;
  EXPECT_FALSE(ListBundle((build_ / "lua/lua_logic.assetbundle").string(), "wrongkey", out, error));
  EXPECT_THAT(error, HasSubstr("lua_logic.assetbundle"));
  WriteFile(dir_ / "cut.assetbundle", ReadFile(build_ / "ui_common.assetbundle").substr(0, 100));
  EXPECT_FALSE(ListBundle((dir_ / "cut.assetbundle").string(), DefaultContentKey(), out, error));
  EXPECT_THAT(error, HasSubstr("cut.assetbundle"));
  EXPECT_FALSE(ListBundle((dir_ / "none.assetbundle").string(), DefaultContentKey(), out, error));
  EXPECT_THAT(error, HasSubstr("none.assetbundle"));
}

}  // namespace
}  // namespace qvpack
