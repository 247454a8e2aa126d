/*
 * Pins the order in which behaviours receive their callbacks, using the fixture's Recorder to
 * write each call into a shared trace. Activating an object runs Awake and OnEnable at once, while
 * Start waits for a frame and comes before that frame's FixedUpdate, Update and LateUpdate.
 * Destroy is deferred to the end of a frame, whereas DestroyImmediate acts on the spot. TakeTrace
 * empties the trace as it returns it, so each check sees just the events since the last one.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "player_fixture.h"

namespace engine::testing {
namespace {

using Lifecycle = PlayerTest;

TEST_F(Lifecycle, AddComponentOnActiveObjectAwakesAtOnceAndStartsBeforeFirstUpdate) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  EXPECT_EQ(TakeTrace(), (Events{"a.Awake", "a.OnEnable"}));
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectWaitsForFirstActivation) {
  GameObject* go = GameObject::Create("a");
  // Deactivated before the component is added; on an active object AddComponent would call Awake
  // straight away.
  go->SetActive(false);
  go->AddComponent<Recorder>();
  player->RunFrame();
  EXPECT_TRUE(TakeTrace().empty());
  go->SetActive(true);
  EXPECT_EQ(TakeTrace(), (Events{"a.Awake", "a.OnEnable"}));
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(TakeTrace(), (Events{"a.OnDisable", "a.OnEnable"}));  // Awake only once
}

TEST_F(Lifecycle, ActivationRunsParentsFirstAndSkipsInactiveSubtrees) {
  GameObject* root = GameObject::Create("root");
  // With the root inactive, the whole tree can be built without any callback, so the later trace
  // comes from a single activation.
  root->SetActive(false);
  GameObject* child = GameObject::Create("child", root->transform());
  GameObject* off = GameObject::Create("off", child->transform());
  off->SetActive(false);
  root->AddComponent<Recorder>();
  child->AddComponent<Recorder>();
  off->AddComponent<Recorder>();
  root->SetActive(true);
  // Awake and OnEnable run as a pair for each object, not as one pass of Awakes followed by one of
  // OnEnables. `off` stays out because its own flag is still false.
  EXPECT_EQ(TakeTrace(), (Events{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
  EXPECT_FALSE(off->activeInHierarchy());
  root->SetActive(false);
  EXPECT_EQ(TakeTrace(), (Events{"root.OnDisable", "child.OnDisable"}));
}

TEST_F(Lifecycle, DisabledBehaviourAwakesButStartsOnlyOnceEnabled) {
  GameObject* go = GameObject::Create("a");
  go->SetActive(false);
  auto* r = go->AddComponent<Recorder>();
  // Disabled while the object is inactive, so OnEnable has not run yet and no OnDisable is
  // recorded.
  r->set_enabled(false);
  go->SetActive(true);
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"a.Awake"}));
  r->set_enabled(true);
  EXPECT_EQ(TakeTrace(), (Events{"a.OnEnable"}));
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

// Enables `other` from its Update: `other` must not get LateUpdate before its Start.
class Enabler : public Behaviour {
 public:
  Behaviour* other = nullptr;

 protected:
  void Update() override {
    if (other && !other->enabled()) other->set_enabled(true);
  }
};

TEST_F(Lifecycle, BehaviourEnabledDuringUpdateJoinsNextFrameWithStartFirst) {
  GameObject* go = GameObject::Create("a");
  auto* e = go->AddComponent<Enabler>();
  auto* r = go->AddComponent<Recorder>();
  r->set_enabled(false);
  e->other = r;
  // Drops the events from setup, including the Recorder's first OnEnable and its OnDisable.
  TakeTrace();
  player->RunFrame();
  // OnEnable arrives immediately, inside the Enabler's Update, but the Recorder gets nothing else
  // until the next frame. A LateUpdate here would have come before its Start.
  EXPECT_EQ(TakeTrace(), (Events{"a.OnEnable"}));
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtEndOfFrameOnWholeSubtree) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", root->transform());
  root->AddComponent<Recorder>();
  child->AddComponent<Recorder>();
  player->RunFrame();
  TakeTrace();
  Ref<GameObject> rootRef(root), childRef(child);
  Ref<Recorder> comp(child->GetComponent<Recorder>());
  Destroy(root);
  Destroy(root);  // twice is harmless
  // Destroy has only queued the object; references stay valid until the end of the next frame.
  EXPECT_TRUE(rootRef);
  player->RunFrame();
  // The doomed objects still get a complete frame. Then OnDisable goes through the whole subtree,
  // parent first, before the first OnDestroy.
  EXPECT_EQ(TakeTrace(),
            (Events{"root.FixedUpdate", "child.FixedUpdate", "root.Update", "child.Update", "root.LateUpdate",
                    "child.LateUpdate", "root.OnDisable", "child.OnDisable", "root.OnDestroy", "child.OnDestroy"}));
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(comp);
  EXPECT_EQ(comp.get(), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
}

TEST_F(Lifecycle, DestroyWithDelayUsesGameTime) {
  GameObject* go = GameObject::Create("a");
  Ref<GameObject> ref(go);
  Destroy(go, 0.1f);  // 5 frames of 0.02 s
  player->RunFrames(4);
  // The fifth frame brings game time to 5 * 0.02 = 0.1 s, so after four the object must still be
  // there.
  EXPECT_TRUE(ref);
  player->RunFrame();
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, NeverAwokenBehaviourGetsNoOnDestroy) {
  GameObject* go = GameObject::Create("a");
  go->SetActive(false);
  go->AddComponent<Recorder>();
  DestroyImmediate(go);
  // Awake never ran, so there is nothing for OnDestroy to undo and the trace stays empty.
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(Lifecycle, DestroyComponentLeavesObjectAndTransformIsProtected) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  TakeTrace();
  DestroyImmediate(r);
  EXPECT_EQ(TakeTrace(), (Events{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  ScopedLogCapture log;
  // An object cannot be without its transform: the request is refused with a single logged error
  // and the transform lives on.
  DestroyImmediate(go->transform());
  EXPECT_TRUE(IsAlive(go->transform()));
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
}

// Destroys its victim (immediately) from Update.
class Killer : public Behaviour {
 public:
  GameObject* victim = nullptr;

 protected:
  void Update() override {
    // The pointer is cleared before the object is destroyed, so the next Update does not use a
    // dangling victim.
    if (victim) DestroyImmediate(std::exchange(victim, nullptr));
  }
};

TEST_F(Lifecycle, ObjectDestroyedDuringUpdateIsSkippedInTheSameWalk) {
  // Created before the victim so that the Killer updates first. The victim is then already part of
  // the running walk and has to be skipped, which is why the trace has no v.Update.
  GameObject* k = GameObject::Create("k");
  auto* killer = k->AddComponent<Killer>();
  GameObject* v = GameObject::Create("v");
  v->AddComponent<Recorder>();
  killer->victim = v;
  player->RunFrame();
  EXPECT_EQ(TakeTrace(), (Events{"v.Awake", "v.OnEnable", "v.Start", "v.FixedUpdate", "v.OnDisable", "v.OnDestroy"}));
}

class Thrower : public Behaviour {
 protected:
  void Update() override { throw std::runtime_error("boom in Update"); }
};

TEST_F(Lifecycle, ExceptionInCallbackIsLoggedAndFrameGoesOn) {
  ScopedLogCapture log;
  // The throwing object comes first, so the Recorder's Update shows that the walk goes on past the
  // exception.
  GameObject::Create("t")->AddComponent<Thrower>();
  GameObject::Create("a")->AddComponent<Recorder>();
  TakeTrace();
  player->RunFrame();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom in Update"));
  EXPECT_EQ(TakeTrace(), (Events{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, ApplicationNotificationsReachEnabledActiveBehaviours) {
  GameObject::Create("a")->AddComponent<Recorder>();
  GameObject* off = GameObject::Create("off");
  off->AddComponent<Recorder>();
  // Awake has already run, so this object gets no notifications but is still owed an OnDestroy at
  // shutdown.
  off->SetActive(false);
  TakeTrace();
  player->SetFocus(false);
  player->SetFocus(false);  // no change, no call
  player->SetPaused(true);
  player->Quit();
  EXPECT_TRUE(player->quitRequested());
  player->RunFrame();
  Events t = TakeTrace();
  // Focus and pause are delivered at once, even before Start, while Quit waits for the end of the
  // frame. The paused player still runs the frame it is asked for.
  Events want{"a.Focus(false)", "a.Pause(true)", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate", "a.Quit"};
  EXPECT_EQ(t, want);
  player->Shutdown();
  // `off` has no OnDisable here because SetActive(false) already sent it.
  EXPECT_EQ(TakeTrace(), (Events{"a.OnDisable", "a.OnDestroy", "off.OnDestroy"}));  // quit is sent once
}

}  // namespace
}  // namespace engine::testing
