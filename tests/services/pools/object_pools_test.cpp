/*
 * Checks the pools in C++: named pools of game objects held by ObjectPoolManager, pools filled
 * from asset bundles, and the plain generic pools. Named pools hand out objects from a stack or
 * clone their prefab, and objects given back rest inactive under a common root. ReleaseFonts moves
 * the objects of certain pools to the static releaseList, and UnLoadGo then starts a delayed task
 * that destroys them one per frame. Tests of destruction hold engine::Ref handles, which turn
 * false once the object is gone, and step the player frame by frame.
 */
#include <gtest/gtest.h>

#include "services/object_pool.h"
#include "services/object_pool_manager.h"
#include "services/res_name.h"
#include "tests/assets/loader_fixture.h"

namespace loader_test {
namespace {

class Pools : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    pools = host->AddComponent<ObjectPoolManager>();
    prefab = engine::GameObject::CreateTemplate("Coin");
  }
  void TearDown() override {
    // The list is static and outlives the fixture, so whatever a test leaves in it would be seen
    // by the next one.
    ObjectPoolManager::releaseList.clear();
    LoaderTest::TearDown();
  }
  engine::Transform* Root() { return pools->PoolRootObject(); }
  static bool AtRest(engine::GameObject* go, engine::Transform* root) {
    return go && !go->activeSelf() && go->transform()->parent() == root;
  }
  ObjectPoolManager* pools = nullptr;
  std::shared_ptr<engine::GameObject> prefab;
};

TEST_F(Pools, RootIsMadeOnceUnderTheManager) {
  engine::Transform* root = Root();
  EXPECT_EQ(root->gameObject()->name(), "ObjectPool");
  EXPECT_EQ(root->parent(), host->transform());
  EXPECT_EQ(Root(), root);
}

TEST_F(Pools, ExistingNameKeepsThePoolAndIgnoresTheNewArguments) {
  auto first = pools->CreatePool("coins", 2, 5, prefab.get());
  auto other = engine::GameObject::CreateTemplate("Gem");
  // The size of 2 and the maximum of 5 checked below come from the first call; had this one
  // counted, they would be 7 and 9.
  auto again = pools->CreatePool2("coins", 7, 9, other.get(), true);
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->availableObjStack.size(), 2u);
  EXPECT_EQ(again->maxSize, 5);
  EXPECT_EQ(pools->Cnt(), 1);
}

TEST_F(Pools, EmptyPoolClonesActiveObjectsOutsideTheRootUntilGivenBack) {
  // With no objects made in advance, both Get calls have to clone the prefab.
  auto pool = pools->CreatePool("coins", 0, 5, prefab.get());
  engine::GameObject* a = pools->Get("coins");
  engine::GameObject* b = pools->Get("coins");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(a->transform()->parent(), nullptr);
  pools->Release("coins", a);
  EXPECT_TRUE(AtRest(a, Root()));
  // The object given back is reused before another clone is made.
  EXPECT_EQ(pools->Get("coins"), a);
  EXPECT_EQ(a->GetComponent<ResName>(), nullptr) << "giving back adds no tag";
}

TEST_F(Pools, RecycleTagsOnlyWhenAsked) {
  auto plain = pools->CreatePool("plain", 1, 1, prefab.get());
  auto tagged = pools->CreatePool2("tagged", 1, 1, prefab.get(), true);
  EXPECT_EQ(plain->NextAvailableObject()->GetComponent<ResName>(), nullptr);
  // NextAvailableObject2 hands the object over still inactive, whereas NextAvailableObject
  // activates it. The tag carries the name of the pool.
  engine::GameObject* go = tagged->NextAvailableObject2();
  ASSERT_TRUE(go->GetComponent<ResName>());
  EXPECT_EQ(go->GetComponent<ResName>()->resName, "tagged");
  EXPECT_FALSE(go->activeSelf());
}

TEST_F(Pools, MisuseIsLoggedAndChangesNothing) {
  auto pool = pools->CreatePool("coins", 0, 1, prefab.get());
  engine::GameObject* go = pool->NextAvailableObject();
  // The capture starts after the pool and its object exist, so the exact lists below hold just
  // what the three wrong calls log.
  engine::ScopedLogCapture log;
  EXPECT_EQ(pools->Get("none"), nullptr);
  pools->Release("none", go);
  // The object is real but the name is that of another pool; the call is refused, so the object
  // stays active and the stack stays empty.
  pool->ReturnObjectToPool("gems", go);
  EXPECT_TRUE(go->activeSelf());
  EXPECT_TRUE(pool->availableObjStack.empty());
  EXPECT_EQ(
      log.texts(engine::LogLevel::Error),
      (std::vector<std::string>{"Invalid pool name specified: none", "Trying to add object to incorrect pool coins "}));
  EXPECT_EQ(log.texts(engine::LogLevel::Warning), std::vector<std::string>{"No pool available with name: none"});
}

TEST_F(Pools, RemovePoolDestroysItsObjectsAtTheEndOfTheFrame) {
  auto pool = pools->CreatePool("coins", 2, 2, prefab.get());
  // The handle is taken while the pool still owns the object. It does not keep the object alive,
  // which lets the last check see the destruction.
  engine::Ref<engine::GameObject> kept = pool->availableObjStack.back().get();
  pools->RemovePool("coins");
  EXPECT_FALSE(pools->isExist("coins"));
  // Removing the pool takes its name away at once, but its objects live on until the frame ends.
  EXPECT_TRUE(kept);
  player->RunFrame();
  EXPECT_FALSE(kept);
}

class BundlePools : public Pools {
 protected:
  void SetUp() override {
    Pools::SetUp();
    WriteManifest(engine::ManifestBuilder());
    WriteTemplateBundle("Fx_Hit.assetbundle", "Spark");
    loader = StartLoader();
  }
  QvAssetbundleLoad* loader = nullptr;
};

TEST_F(BundlePools, NewBundleCallsTheCallbackFirstAndTagsTheObject) {
  std::vector<std::pair<std::string, engine::GameObject*>> calls;
  // The handle argument is left empty, so `calls` records the callback alone. The callback has run
  // by the time LuaGetPool returns, which is why the captured locals can be read straight away.
  pools->LuaGetPool("Fx_Hit", "Spark", 1, 4, {}, [&](engine::GameObject* go) { calls.emplace_back("callback", go); });
  ASSERT_EQ(calls.size(), 1u);
  engine::GameObject* go = calls[0].second;
  ASSERT_TRUE(go);
  EXPECT_TRUE(go->activeSelf());
  ASSERT_TRUE(go->GetComponent<ResName>());
  EXPECT_EQ(go->GetComponent<ResName>()->resName, "Fx_Hit");
  EXPECT_FALSE(loader->FindRecord("Fx_Hit.assetbundle")) << "the pool gives its bundle reference back";

  // The template outlives its closed bundle: the pool still clones.
  engine::GameObject* more = nullptr;
  // The pool was made with one object and `go` is still out, so this call can be met just by
  // cloning the template.
  pools->LuaGetPool("Fx_Hit", "Spark", 1, 4, {}, [&](engine::GameObject* g) { more = g; });
  ASSERT_TRUE(more);
  EXPECT_NE(more, go);
}

TEST_F(BundlePools, SecondFormHandsOutInactiveObjectsFromADeactivatedTemplate) {
  engine::GameObject* go = nullptr;
  // With a starting size of 0 the object must be cloned on demand, and it comes out inactive like
  // the template it was made from.
  pools->LuaGetPool2("Fx_Hit", "Spark", 0, 4, {}, [&](engine::GameObject* g) { go = g; });
  ASSERT_TRUE(go);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_FALSE(pools->GetPool("Fx_Hit")->poolObjectPrefab->activeSelf());
}

TEST_F(BundlePools, BundleThatCannotOpenMakesNoPool) {
  bool called = false;
  // No bundle of this name was written. The callback is not called at all, rather than called with
  // null, so a caller gets no signal through it.
  pools->LuaGetPool("Nothing", "Spark", 1, 1, {}, [&](engine::GameObject*) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_FALSE(pools->isExist("Nothing"));
}

class DeferredRelease : public Pools {
 protected:
  // The eight names, minus the ones left out to show they are passed over.
  void MakeGroupPools() {
    // Sizes matter to the counts below: 2 from this pool and 1 from "_Crit" make the 3 objects to
    // be destroyed, while "Other" must keep its own.
    pools->CreatePool("Mianyi", 2, 2, prefab.get());
    pools->CreatePool("_Crit", 1, 1, prefab.get());
    pools->CreatePool("Other", 1, 1, prefab.get());
  }
  // Returns a copy, so the objects can still be counted after the manager has emptied the shared
  // list.
  std::vector<engine::Ref<engine::Object>> Doomed() const { return ObjectPoolManager::releaseList; }
  int Alive(const std::vector<engine::Ref<engine::Object>>& refs) const {
    int n = 0;
    for (auto& r : refs) n += r ? 1 : 0;
    return n;
  }
};

TEST_F(DeferredRelease, ObjectsGoOnePerFrameStartingOneSecondLater) {
  MakeGroupPools();
  // A null clip is enough here, since the test asks just whether ReleaseFonts empties the map.
  QvAssetCacheMgr::Instance().Clips["hit"] = nullptr;
  pools->ReleaseFonts();
  EXPECT_FALSE(pools->isExist("Mianyi"));
  EXPECT_TRUE(pools->isExist("Other"));
  EXPECT_TRUE(QvAssetCacheMgr::Instance().Clips.empty());
  const auto doomed = Doomed();
  ASSERT_EQ(doomed.size(), 3u);

  pools->UnLoadGo();
  // Frames 1 to 59 do nothing. Frame 60 logs the count and destroys the first object, frames 61
  // and 62 take the other two, and frame 63 clears the list.
  player->RunFrames(59);  // 1 s at 60 frames a second
  EXPECT_EQ(Alive(doomed), 3);
  EXPECT_TRUE(clientInfos.empty());
  player->RunFrame();
  EXPECT_EQ(clientInfos, std::vector<std::string>{"destroy cnt:3"});
  EXPECT_EQ(Alive(doomed), 2);
  player->RunFrame();
  EXPECT_EQ(Alive(doomed), 1);
  player->RunFrame();
  EXPECT_EQ(Alive(doomed), 0);
  player->RunFrame();
  EXPECT_TRUE(ObjectPoolManager::releaseList.empty());
}

TEST_F(DeferredRelease, SecondUnLoadGoRestartsTheOneTask) {
  MakeGroupPools();
  pools->ReleaseFonts();
  pools->UnLoadGo();
  player->RunFrames(30);
  // Restarting at frame 30 moves the report from frame 60 to frame 90. At frame 89 nothing may
  // have been logged, and by frame 99 exactly one report is there.
  pools->UnLoadGo();
  player->RunFrames(59);
  EXPECT_TRUE(clientInfos.empty()) << "the first task was stopped";
  player->RunFrames(10);
  EXPECT_EQ(clientInfos, std::vector<std::string>{"destroy cnt:3"});
}

TEST(PlainPools, QvObjectPoolCountsWhatItMakes) {
  int gets = 0;
  // The first function runs at every Get, also when an element is reused, so `gets` reaches 2
  // while countAll, which counts elements made, stays at 1.
  QvObjectPool<std::string> pool([&](std::string&) { ++gets; }, [](std::string& s) { s = "released"; });
  auto e = pool.Get();
  EXPECT_EQ(pool.countAll(), 1);
  EXPECT_EQ(pool.countActive(), 1);
  pool.Release(e);
  EXPECT_EQ(pool.countInactive(), 1);
  EXPECT_EQ(pool.countActive(), 0);
  EXPECT_EQ(*e, "released");
  EXPECT_EQ(pool.Get(), e);
  EXPECT_EQ(pool.countAll(), 1);
  EXPECT_EQ(gets, 2);
}

TEST(PlainPools, ReleasingTheTopElementTwiceIsReportedAndGoesOn) {
  engine::ScopedLogCapture log;
  QvObjectPool<int> qv;
  auto e = qv.Get();
  qv.Release(e);
  // The repeat is logged but still stored, so the pool now holds the same element twice.
  qv.Release(e);
  ObjectPool<std::shared_ptr<int>> plain;
  // The element did not come from this pool, yet it is accepted; just the second Release is
  // reported. Together with the one above that makes 2 log lines.
  plain.Release(e);
  plain.Release(e);
  EXPECT_EQ(log.Count("Internal error. Trying to destroy object that is already released to pool."), 2);
  EXPECT_EQ(qv.countInactive(), 2);
  EXPECT_EQ(plain.countInactive(), 2);
  plain.Get(), plain.Get();
  // Two entries were stored and both are taken. Unlike QvObjectPool, which makes an element when
  // it is empty, this pool throws.
  EXPECT_THROW(plain.Get(), std::out_of_range);
}

TEST(PlainPools, ListPoolEmptiesWhatItTakesBack) {
  auto list = QvListPool<int>::Get();
  list->assign({1, 2, 3});
  QvListPool<int>::Release(list);
  EXPECT_TRUE(list->empty());
  // Getting the same list back shows that it was kept and emptied, not replaced by a new one.
  EXPECT_EQ(QvListPool<int>::Get(), list);
}

TEST_F(Pools, TypedPoolsByElementType) {
  EXPECT_EQ(pools->Get<std::shared_ptr<int>>(), nullptr) << "no pool yet";
  pools->Release(std::make_shared<int>(1));  // no pool: nothing happens
  // These pools are found by element type instead of by name, so the type has to match exactly in
  // CreatePool, GetPool, Get and Release.
  auto pool = pools->CreatePool<std::shared_ptr<int>>({}, {});
  auto e = std::make_shared<int>(5);
  pools->Release(e);
  EXPECT_EQ(pools->GetPool<std::shared_ptr<int>>(), pool);
  EXPECT_EQ(pools->Get<std::shared_ptr<int>>(), e);
}

}  // namespace
}  // namespace loader_test
