/*
 * Pins how the bundle loader counts references, resolves names and orders dependency loads. A load
 * opens the bundles on the manifest's dependency list and the requested one, and keeps a counted
 * record of each in a table; an unload walks the same lists down and removes records that reach
 * zero. Synchronous and coroutine loads share that table but differ in name case, in the type they
 * record and in whether an open bundle is counted again. Tests that need a manifest write it
 * before starting the loader, since it is read during Initialize.
 */
#include "assets/qv_assetbundle_load.h"

#include <gtest/gtest.h>

#include "tests/assets/loader_fixture.h"

namespace loader_test {
namespace {

using engine::AssetBundle;
using BundlePtr = std::shared_ptr<AssetBundle>;

using SyncCounting = LoaderTest;

TEST_F(SyncCounting, IndirectDependencyCountsOncePerListAndOneUnloadClosesAll) {
  WriteGraph();
  auto* l = StartLoader();
  BundlePtr got;
  l->SyncLoadAb("a", [&](const BundlePtr& b) { got = b; });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bundleName(), "a.assetbundle");
  EXPECT_EQ(Count(l, "a.assetbundle"), 1);
  EXPECT_EQ(Count(l, "d.assetbundle"), 1);
  // e is counted once through a's own list and once through d's list, hence 2 after a single load.
  EXPECT_EQ(Count(l, "e.assetbundle"), 2);

  l->_UnloadAssetBundle("a", false);
  // One unload has to mirror that count: a and d drop from 1 to 0, and e loses both of its
  // references. Taking just one from e would leave its record behind.
  EXPECT_TRUE(l->m_bundles.empty());
  // The test still holds a shared pointer, but that does not keep the bundle open: the object
  // survives and reports itself unloaded.
  EXPECT_TRUE(got->isUnloaded());
  EXPECT_TRUE(clientErrors.empty());
}

// Loading an open bundle again repeats the count down the lists. Three loads give 3 for a, 3 for d
// and 3 * 2 = 6 for e, so each load needs its own unload before a closes.
TEST_F(SyncCounting, OpenBundleAddsOneDownItsListAndPartialUnloadKeepsItOpen) {
  WriteGraph();
  auto* l = StartLoader();
  for (int i = 0; i < 3; ++i) l->SyncLoadAb("a.assetbundle");
  EXPECT_EQ(Count(l, "a.assetbundle"), 3);
  EXPECT_EQ(Count(l, "d.assetbundle"), 3);
  EXPECT_EQ(Count(l, "e.assetbundle"), 6);
  l->_UnloadAssetBundle("a.assetbundle", false);
  EXPECT_EQ(Count(l, "a.assetbundle"), 2);
  EXPECT_FALSE(l->FindRecord("a.assetbundle")->m_bundle->isUnloaded());
}

TEST_F(SyncCounting, TypeFollowsNamePrefix) {
  engine::ManifestBuilder m;
  // The match is case-sensitive: "Tex_upper" does not count as a "tex_" name and ends up as
  // eOther, like the prefixes without a type of their own.
  const std::vector<std::pair<std::string, eAssetType>> cases = {
      {"tex_item.assetbundle", eAssetType::eTexture},    {"font_main.assetbundle", eAssetType::eFont},
      {"dyn_icon.assetbundle", eAssetType::eDynTexture}, {"ui_main.assetbundle", eAssetType::eOther},
      {"Tex_upper.assetbundle", eAssetType::eOther},     {"audio_x.assetbundle", eAssetType::eOther}};
  // The comma operator puts both calls in the loop body, so each name gets a manifest entry and a
  // file.
  for (auto& [name, type] : cases) m.AddBundle(name), WritePlainBundle(name);
  WriteManifest(m);
  auto* l = StartLoader();
  for (auto& [name, type] : cases) {
    l->SyncLoadAb(name);
    ASSERT_TRUE(l->FindRecord(name)) << name;
    EXPECT_EQ(l->FindRecord(name)->mAbType, type) << name;
  }
}

// The manifest lists a dependency that has no file. That costs one client error with the package
// root path, and the requested bundle is opened and handed over all the same.
TEST_F(SyncCounting, MissingDependencyIsLoggedAndTheBundleStillComes) {
  engine::ManifestBuilder m;
  m.AddBundle("gone.assetbundle");
  m.AddBundle("a.assetbundle", {"gone.assetbundle"});
  WriteManifest(m);
  WritePlainBundle("a.assetbundle");
  auto* l = StartLoader();
  BundlePtr got;
  l->SyncLoadAb("a", [&](const BundlePtr& b) { got = b; });
  EXPECT_TRUE(got);
  EXPECT_EQ(clientErrors, std::vector<std::string>{"不存在AB资源路径：" + roots.packageRoot + "gone.assetbundle"});
}

TEST_F(SyncCounting, FailuresOfTheRequestedBundle) {
  WriteManifest(engine::ManifestBuilder());
  // This file exists but is not a bundle, so the lookup succeeds and the open fails. That gives a
  // different message from "absent", which has no file in either root.
  std::ofstream(roots.dataRoot + "broken.assetbundle") << "not a zip";
  auto* l = StartLoader();
  bool called = false;
  l->SyncLoadAb("broken", [&](const BundlePtr&) { called = true; });
  l->SyncLoadAb("absent", [&](const BundlePtr&) { called = true; });
  // Unloading a name that has no record is logged and changes nothing.
  l->_UnloadAssetBundle("never", false);
  EXPECT_FALSE(called);
  EXPECT_EQ(clientErrors, (std::vector<std::string>{"AB:broken.assetbundle 加载失败",
                                                    "不存在AB资源路径：" + roots.packageRoot + "absent.assetbundle",
                                                    "no assetbundle:never.assetbundle, can't unload it"}));
  // Failed loads must leave no record behind, or a later request would find an entry without a
  // usable bundle.
  EXPECT_TRUE(l->m_bundles.empty());
}

TEST_F(SyncCounting, DataRootCopyWinsOverPackageCopy) {
  WriteManifest(engine::ManifestBuilder());
  WritePlainBundle("both.assetbundle", true);
  WritePlainBundle("both.assetbundle");
  auto* l = StartLoader();
  BundlePtr got;
  l->SyncLoadAb("both", [&](const BundlePtr& b) { got = b; });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->path(), roots.dataRoot + "both.assetbundle");
}

TEST_F(SyncCounting, PendingUnloadRecordIsRevivedWithItsCount) {
  WriteManifest(engine::ManifestBuilder());
  WritePlainBundle("kept.assetbundle");
  auto* l = StartLoader();
  // Builds a record waiting to be unloaded, with 4 references and an end time already set. The
  // copy put into the list shares the same bundle object.
  AssetbundleOpt parked;
  parked.m_name = "kept.assetbundle";
  parked.m_bundle = AssetBundle::LoadFromFile(roots.dataRoot + "kept.assetbundle");
  parked.m_bundleRef = 4;
  parked.m_endTime = 12.5;
  l->m_delABList["kept.assetbundle"] = parked;
  BundlePtr got;
  l->SyncLoadAb("kept", [&](const BundlePtr& b) { got = b; });
  EXPECT_EQ(got, parked.m_bundle);
  EXPECT_TRUE(l->m_delABList.empty());
  // The count stays at 4, not 5: reviving moves the record back as it was and adds nothing for the
  // new request. The end time returns to 0, so the record no longer carries its unload time.
  EXPECT_EQ(Count(l, "kept.assetbundle"), 4);
  EXPECT_EQ(l->FindRecord("kept.assetbundle")->m_endTime, 0);
}

using Initialize = LoaderTest;

TEST_F(Initialize, SecondRunDoesNotCallBack) {
  WriteManifest(engine::ManifestBuilder());
  auto* l = host->AddComponent<QvAssetbundleLoad>();
  int calls = 0;
  l->StartCoroutine(l->Initialize([&] { ++calls; }));
  l->StartCoroutine(l->Initialize([&] { ++calls; }));
  // The first callback came within StartCoroutine, with no frame run. The second run ends without
  // calling its own callback, so code that waits on a repeated Initialize would wait forever.
  EXPECT_EQ(calls, 1);
}

TEST_F(Initialize, MissingManifestStopsWithAnErrorAndDependenciesAreSkipped) {
  engine::ScopedLogCapture log;
  WritePlainBundle("a.assetbundle");
  auto* l = host->AddComponent<QvAssetbundleLoad>();
  bool called = false;
  l->StartCoroutine(l->Initialize([&] { called = true; }));
  // Without a manifest the ready callback is withheld, and a single engine error is the only sign
  // of the failure.
  EXPECT_FALSE(called);
  EXPECT_FALSE(l->m_AssetBundleManifest);
  EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 1u);
  BundlePtr got;
  l->SyncLoadAb("a", [&](const BundlePtr& b) { got = b; });
  EXPECT_TRUE(got) << "a load without a manifest goes on without dependencies";
}

TEST_F(Initialize, InstallsTheLoaderAsTheCacheFront) {
  auto* l = host->AddComponent<QvAssetbundleLoad>();
  EXPECT_EQ(QvAssetCacheMgr::AssetMgr(), l);
  engine::DestroyImmediate(l);
  // Destroying the component must clear the front, because the cache manager outlives it and would
  // otherwise keep a dangling pointer.
  EXPECT_EQ(QvAssetCacheMgr::AssetMgr(), nullptr);
}

using AsyncLoads = LoaderTest;

TEST_F(AsyncLoads, OpensDependenciesFirstAndBalancesWithOneUnload) {
  WriteGraph();
  auto* l = StartLoader();
  engine::ScopedLogCapture log;
  BundlePtr got;
  // The capital "A" is deliberate: coroutine loads lower-case the name, so this finds
  // a.assetbundle.
  l->StartCoroutine(l->AsynLoadAb("A", [&](const BundlePtr& b) { got = b; }));
  EXPECT_FALSE(got);
  ASSERT_TRUE(RunUntil([&] { return got != nullptr; }));
  EXPECT_EQ(got->bundleName(), "a.assetbundle");
  // The log shows the opening order, deepest dependency first. e is logged once although two lists
  // name it: it is opened once and counted twice.
  EXPECT_EQ(log.texts(engine::LogLevel::Info),
            (std::vector<std::string>{"res:e.assetbundle", "res:d.assetbundle", "res:a.assetbundle"}));
  // Coroutine loads do not sort bundles by prefix, so the type stays None where a synchronous load
  // would have set eOther.
  for (const char* n : {"a.assetbundle", "d.assetbundle", "e.assetbundle"})
    EXPECT_EQ(l->FindRecord(n)->mAbType, eAssetType::None) << n;
  EXPECT_EQ(Count(l, "e.assetbundle"), 2);

  l->_UnloadAssetBundle("a", false);
  EXPECT_TRUE(l->m_bundles.empty());
  EXPECT_TRUE(clientErrors.empty());
}

// Here the coroutine path differs from the synchronous one: an open bundle is handed over at once
// and the counts stay at 1 and 2. Such a load holds no reference of its own.
TEST_F(AsyncLoads, OpenBundleCallsBackInTheFirstStepWithoutCounting) {
  WriteGraph();
  auto* l = StartLoader();
  l->SyncLoadAb("a");
  BundlePtr got;
  l->StartCoroutine(l->AsynLoadAb("a.assetbundle", [&](const BundlePtr& b) { got = b; }));
  EXPECT_TRUE(got);
  EXPECT_EQ(Count(l, "a.assetbundle"), 1);
  EXPECT_EQ(Count(l, "e.assetbundle"), 2);
}

TEST_F(AsyncLoads, TwoLoadsInFlightKeepTheirOwnNames) {
  engine::ManifestBuilder m;
  m.AddBundle("e.assetbundle");
  m.AddBundle("a.assetbundle", {"e.assetbundle"});
  m.AddBundle("b.assetbundle", {"e.assetbundle"});
  WriteManifest(m);
  for (const char* n : {"a.assetbundle", "b.assetbundle", "e.assetbundle"}) WritePlainBundle(n);
  auto* l = StartLoader();
  BundlePtr gotA, gotB;
  // Both coroutines are started before a frame runs, so they overlap. If the name were kept in a
  // member shared by the loads, the second would overwrite the first and a callback could get the
  // wrong bundle.
  l->StartCoroutine(l->AsynLoadAb("a", [&](const BundlePtr& b) { gotA = b; }));
  l->StartCoroutine(l->AsynLoadAb2("b", [&](const BundlePtr& b) { gotB = b; }));
  ASSERT_TRUE(RunUntil([&] { return gotA && gotB; }));
  EXPECT_EQ(gotA->bundleName(), "a.assetbundle");
  EXPECT_EQ(gotB->bundleName(), "b.assetbundle");
  // Both requests list e and each adds one reference, even though the file is opened a single
  // time.
  EXPECT_EQ(Count(l, "e.assetbundle"), 2);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 4u) << "manifest, a, b and e once";
  EXPECT_EQ(clientInfos, std::vector<std::string>{"AsynLoadAb:b"});
}

TEST_F(AsyncLoads, MissingRequestedBundleNeverCallsBack) {
  WriteManifest(engine::ManifestBuilder());
  auto* l = StartLoader();
  bool called = false;
  engine::Coroutine c = l->StartCoroutine(l->AsynLoadAb("absent", [&](const BundlePtr&) { called = true; }));
  // The callback cannot signal the end here, so the wait is on the coroutine itself. Unlike the
  // synchronous path, a missing file adds nothing to the client error log.
  ASSERT_TRUE(RunUntil([&] { return c.done(); }));
  EXPECT_FALSE(called);
  EXPECT_TRUE(clientErrors.empty());
}

TEST_F(AsyncLoads, UnloadAtTheEndOfTheFrame) {
  WriteGraph();
  auto* l = StartLoader();
  l->SyncLoadAb("a");
  l->StartCoroutine(l->AsynUnloadAsset("a"));
  // Starting the coroutine unloads nothing yet, so code later in the same frame can still use the
  // bundle.
  EXPECT_EQ(Count(l, "a.assetbundle"), 1);
  player->RunFrame();
  EXPECT_TRUE(l->m_bundles.empty());
}

using Names = LoaderTest;

TEST_F(Names, CaseAndExtensionPerKindOfLoad) {
  WriteManifest(engine::ManifestBuilder());
  // Two files whose names differ only in case tell the two kinds of load apart. The disk has to be
  // case-sensitive for this, or the second write would replace the first.
  WritePlainBundle("Ui_Main.assetbundle");
  WritePlainBundle("ui_main.assetbundle");
  auto* l = StartLoader();
  l->SyncLoadAb("Ui_Main");
  EXPECT_TRUE(l->FindRecord("Ui_Main.assetbundle"));
  bool done = false;
  l->StartCoroutine(l->AsynLoadAb("Ui_Main", [&](const BundlePtr&) { done = true; }));
  ASSERT_TRUE(RunUntil([&] { return done; }));
  // The synchronous load kept the capitals and the coroutine load lower-cased them, so the table
  // now has two separate records.
  EXPECT_TRUE(l->FindRecord("ui_main.assetbundle"));

  // GetAb looks the name up as given: without the extension it falls through to SyncLoadAb.
  l->GetAb("Ui_Main", {});
  EXPECT_EQ(Count(l, "Ui_Main.assetbundle"), 2);
  l->GetAb("Ui_Main.assetbundle", {});
  // With the extension the name matches its record directly, and GetAb adds the reference itself:
  // 1 from the first load, 2 after the fall-through, 3 here.
  EXPECT_EQ(Count(l, "Ui_Main.assetbundle"), 3);
}

// Remapping works from the manifest alone, so no bundle files are written.
TEST_F(Names, VariantRemapping) {
  engine::ManifestBuilder m;
  m.AddBundle("ui.hd", {}, true);
  m.AddBundle("ui.sd", {}, true);
  m.AddBundle("ui.xx", {}, true);
  m.AddBundle("plain.assetbundle");
  WriteManifest(m);
  auto* l = StartLoader();
  EXPECT_EQ(l->RemapVariantName("ui.hd"), "ui.hd") << "no preferred variants";
  struct Case {
    std::vector<std::string> variants;
    std::string in, out;
  };
  // The position in the preference list decides: with {"sd", "hd"} a request for ui.hd becomes
  // ui.sd, because sd comes first and the manifest has it. If no preferred variant exists, as with
  // "zz", or the bundle has no variants, the name comes back unchanged.
  for (const Case& c : std::vector<Case>{{{"sd", "hd"}, "ui.hd", "ui.sd"},
                                         {{"hd", "sd"}, "ui.sd", "ui.hd"},
                                         {{"zz"}, "ui.hd", "ui.hd"},
                                         {{"sd"}, "plain.assetbundle", "plain.assetbundle"}}) {
    l->m_Variants = c.variants;
    EXPECT_EQ(l->RemapVariantName(c.in), c.out) << c.in;
  }
}

TEST_F(Names, ClosureHoldsEachNameOnceRequestedAtTheBottom) {
  WriteGraph();
  auto* l = StartLoader();
  std::vector<std::string> stack;
  l->RecusiveRes(stack, "a.assetbundle");
  // e is reachable from both a and d but must appear once, or it would be opened twice. Taken from
  // the end, the list gives e, d, a, so dependencies come before the bundles that need them.
  EXPECT_EQ(stack, (std::vector<std::string>{"a.assetbundle", "d.assetbundle", "e.assetbundle"}));
  // e has no dependencies, and the call reports that with false.
  EXPECT_FALSE(l->LoadDependencies2("e.assetbundle"));
}

}  // namespace
}  // namespace loader_test
