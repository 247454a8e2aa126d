// delayDestroy: the object's end after each enabling, destroyed or given back to its pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "effects/delay_destroy.h"
#include "effects/effects_types.h"
#include "engine/core/log.h"
#include "services/object_pool_manager.h"
#include "tests/ui/ui_fixture.h"

namespace effectstest {
namespace {

using engine::GameObject;

// Frames run at 1/60 s; the component waits 0.25 s.
class DelayedEnd : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    RegisterEffectsFrameworkTypes();
    pools = AppFacade::Instance().AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
    ASSERT_NE(pools, nullptr);
    prefab = GameObject::CreateTemplate("burst");
    prefab->AddComponent<delayDestroy>()->duration = 0.25f;
    // The pool starts with one object at rest. Get() therefore hands out that same object each
    // time, and the unknown-pool test can expect a count of 1.
    pool = pools->CreatePool("burst", 1, 4, prefab.get());
  }
  void TearDown() override {
    // The test's own reference goes first, then the manager, and the base fixture is torn down
    // last because the manager was added on top of it.
    pool.reset();
    AppFacade::Instance().RemoveManager(ManagerName::ObjectPool);
    UiFixture::TearDown();
  }
  // Being inactive is not enough, since an object whose pool is unknown is deactivated too; it
  // must also be in the pool's stack of available objects.
  bool AtRest(GameObject* go) const {
    const auto& s = pool->availableObjStack;
    return !go->activeSelf() && std::find(s.begin(), s.end(), engine::Ref<GameObject>(go)) != s.end();
  }

  ObjectPoolManager* pools = nullptr;
  std::shared_ptr<GameObject> prefab;
  std::shared_ptr<GameObjectPool> pool;
};

TEST_F(DelayedEnd, NeedDesDestroysAfterTheDurationWhateverTheName) {
  for (const char* name : {"", "burst", "no such pool"}) {
    GameObject* go = GameObject::Create("fx");
    go->SetActive(false);  // as a template's fields are set before its first enabling
    auto* d = go->AddComponent<delayDestroy>();
    d->duration = 0.25f;
    d->needDes = true;
    d->cachName = name;
    go->SetActive(true);
    // The reference turns false once the object is destroyed, so the end can be tested without
    // touching a dangling pointer.
    engine::Ref<GameObject> ref(go);
    Frames(12);  // 0.2 s
    EXPECT_TRUE(ref) << "'" << name << "' too early";
    Frames(6);
    EXPECT_FALSE(ref) << "'" << name << "'";
  }
}

TEST_F(DelayedEnd, ReturnsToItsPoolOnceThenWaitsForANewName) {
  GameObject* go = pools->Get("burst");
  ASSERT_NE(go, nullptr);
  auto* d = go->GetComponent<delayDestroy>();
  // Set after Get() has already enabled the object, so the name has to be read when the time is up
  // and not at the enabling.
  d->cachName = "burst";
  Frames(12);
  EXPECT_TRUE(go->activeSelf());
  Frames(6);
  EXPECT_TRUE(AtRest(go));
  // The name is used up by the return. That is why the object stays out for the next 30 frames,
  // twice the wait, until it is named and enabled again.
  EXPECT_EQ(d->cachName, "");
  ASSERT_EQ(pools->Get("burst"), go) << "handed out again";
  Frames(30);
  EXPECT_TRUE(go->activeSelf()) << "without a name it stays out";
  d->cachName = "burst";
  go->SetActive(false);
  go->SetActive(true);
  Frames(18);
  EXPECT_TRUE(AtRest(go));
}

TEST_F(DelayedEnd, EnablingAgainMovesTheEndRatherThanAddingOne) {
  GameObject* go = pools->Get("burst");
  auto* d = go->GetComponent<delayDestroy>();
  d->cachName = "burst";
  Frames(9);  // 0.15 s
  go->SetActive(false);
  go->SetActive(true);
  // An end still pending from the first enabling would have come at 0.25 s, so an active object
  // here shows that it was replaced.
  Frames(9);  // 0.3 s since the first enabling, 0.15 s since the second
  EXPECT_TRUE(go->activeSelf());
  Frames(9);
  EXPECT_TRUE(AtRest(go));
}

TEST_F(DelayedEnd, UnknownPoolLeavesItDeactivatedWithItsName) {
  GameObject* go = GameObject::Create("fx");
  auto* d = go->AddComponent<delayDestroy>();
  d->cachName = "missing";
  engine::ScopedLogCapture logs;
  // 15 frames are 0.25 s, enough to pass the default wait.
  Frames(15);  // the default 0.2 s
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(d->cachName, "missing");
  EXPECT_EQ(logs.Count("no pool available with name: missing"), 1);
  EXPECT_EQ(pool->availableObjStack.size(), 1u) << "the pool holds only its own object";
}

}  // namespace
}  // namespace effectstest
