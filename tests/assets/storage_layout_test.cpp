/*
 * Checks how bundle, manifest and picture names become paths under a StorageRoots value. The
 * Resolution fixture makes real data and pkg folders in a scratch directory, and a test steers the
 * result by creating files there and resolving the same name again. Because an answer can change
 * as files appear, the order of Touch calls and expectations is part of the test. The picture
 * tests touch no files and compare strings built from HostFacts.
 */
#include "assets/storage_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

TEST(BundleFileName, IsTheBundleName) {
  for (const char* name : {"lua/lua_ui_bag.assetbundle", "tex_item.assetbundle", "noext", ".hidden", ""}) {
    EXPECT_EQ(StorageLayout::BundleFileName(name), name);
  }
}

class Resolution : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(base_ / "data");
    std::filesystem::create_directories(base_ / "pkg");
    // The roots end in a slash because the expectations join root and file name by plain
    // concatenation.
    roots_.dataRoot = (base_ / "data").string() + "/";
    roots_.packageRoot = (base_ / "pkg").string() + "/";
  }
  void Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
  }
  qv_test::ScratchDir base_{"qv_layout"};
  StorageRoots roots_;
};

TEST_F(Resolution, DataRootWinsOverPackage) {
  const std::string f = "lua/lua_ui_bag.assetbundle";
  // With no copy present the result is nullopt. The package copy is still there at the last step,
  // so that step proves precedence of the data root and not mere existence.
  EXPECT_EQ(StorageLayout::ResolveBundlePath(f, roots_), std::nullopt);
  Touch(roots_.packageRoot + f);
  EXPECT_EQ(StorageLayout::ResolveBundlePath(f, roots_), roots_.packageRoot + f);
  Touch(roots_.dataRoot + f);
  EXPECT_EQ(StorageLayout::ResolveBundlePath(f, roots_), roots_.dataRoot + f);
}

TEST_F(Resolution, AndroidFallsBackToTheInPackagePathUnchecked) {
  roots_.android = true;
  roots_.inPackagePath = "/data/app/q.apk!assets/";
  // No file was created under either root, so this path comes back without proof that the bundle
  // exists.
  EXPECT_EQ(StorageLayout::ResolveBundlePath("tex_item.assetbundle", roots_),
            "/data/app/q.apk!assets/tex_item.assetbundle");
  EXPECT_EQ(StorageLayout::ResolveManifestPath(roots_), "/data/app/q.apk!assets/StreamingAssets");
  Touch(roots_.dataRoot + "StreamingAssets");
  EXPECT_EQ(StorageLayout::ResolveManifestPath(roots_), roots_.dataRoot + "StreamingAssets");
}

TEST_F(Resolution, ManifestOnDesktopIsTakenFromThePackageUnchecked) {
  EXPECT_EQ(StorageLayout::ResolveManifestPath(roots_), roots_.packageRoot + "StreamingAssets");
  // The name is lowercased and given its extension, and the data root is used although no such
  // file is there.
  EXPECT_EQ(StorageLayout::WholeBundlePath("UI_Main", roots_), roots_.dataRoot + "ui_main.assetbundle");
}

TEST(PicturePaths, DesktopAndAndroid) {
  HostFacts desktop;
  desktop.dataPath = "/opt/q/Data";
  desktop.shippedFilesPath = "/opt/q/Data/StreamingAssets";
  auto d = StorageRoots::For(desktop);
  EXPECT_EQ(StorageLayout::PackagePicturePath("zzq_loading.png", d),
            "file:///opt/q/Data/StreamingAssets/zzq_res/zzq_loading.png");
  EXPECT_EQ(StorageLayout::DataRootPicturePath("a.png", d), "file:///opt/q/Data/StreamingAssets/zzq_res/a.png");

  HostFacts android;
  android.platform = "android";
  android.packagePath = "/data/app/q.apk";
  android.persistentDataPath = "/data/files";
  auto a = StorageRoots::For(android);
  EXPECT_EQ(a.inPackagePath, "/data/app/q.apk!assets/");
  EXPECT_EQ(StorageLayout::PackagePicturePath("zzq_loading.png", a),
            "jar:file:///data/app/q.apk!/assets/zzq_res/zzq_loading.png");

  StorageRoots already;
  already.packageRoot = "file:///x/";
  EXPECT_EQ(StorageLayout::PackagePicturePath("p.png", already), "file:///x/zzq_res/p.png");
}

}  // namespace
