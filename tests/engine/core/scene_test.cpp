/*
 * Exercises the object tree through its public calls: lookups, layers, cloning, scene changes and
 * calls by name. Tests build a small hierarchy, act on it and then read back objects, log texts or
 * the lifecycle trace that Recorder components write. Cloning components and calling them by name
 * depend on reflection, so the types involved are registered first; Instantiation does that for
 * Linker and Stats in SetUp. Objects that may be destroyed are watched through Ref, which turns
 * false instead of dangling.
 */
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "player_fixture.h"

namespace engine::testing {
namespace {

using SceneTest = PlayerTest;

TEST_F(SceneTest, LookupsByNamePathTagAndTypeSeeOnlyActiveObjects) {
  GameObject* ui = GameObject::Create("UI");
  GameObject* panel = GameObject::Create("Panel", ui->transform());
  GameObject* hidden = GameObject::Create("Hidden", ui->transform());
  hidden->SetActive(false);
  // Both children carry the tag Player, so only the active state can decide which one the lookups
  // return.
  hidden->set_tag("Player");
  panel->set_tag("Player");
  hidden->AddComponent<Recorder>();
  EXPECT_EQ(GameObject::Find("Panel"), panel);
  EXPECT_EQ(GameObject::Find("UI/Panel"), panel);
  EXPECT_EQ(GameObject::Find("/UI/Panel"), panel);
  EXPECT_EQ(GameObject::Find("/Panel"), nullptr);  // anchored at the roots
  EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("Player"), panel);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player").size(), 1u);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(FindObjectsOfType<Recorder>(true).size(), 1u);
  EXPECT_EQ(ui->GetComponentsInChildren<Recorder>(false).size(), 0u);
  EXPECT_EQ(ui->GetComponentsInChildren<Recorder>(true).size(), 1u);
  // The search begins at the object itself, so panel's own Transform is the answer, not that of
  // UI.
  EXPECT_EQ(panel->GetComponentInParent<Transform>(), panel->transform());
}

TEST_F(SceneTest, LayersByName) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("Enemy"), -1);
  EXPECT_TRUE(LayerMask::SetLayerName(9, "Enemy"));
  EXPECT_EQ(LayerMask::NameToLayer("Enemy"), 9);
  // Unknown names add no bit: 32 for UI and 512 for Enemy give 544.
  EXPECT_EQ(LayerMask::GetMask({"UI", "Enemy", "Nope"}), (1 << 5) | (1 << 9));
  ScopedLogCapture log;
  // Slot 5 already holds UI and the rename is refused. Layer 40 is refused too, so the object
  // stays on 0. Each refusal logs one error.
  EXPECT_FALSE(LayerMask::SetLayerName(5, "Mine"));
  GameObject* go = GameObject::Create("a");
  go->set_layer(40);
  EXPECT_EQ(go->layer(), 0);
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 2u);
}

// Plain data held through a shared_ptr, not a component; a clone has to get its own copy of it.
struct Stats {
  int level = 0;
};

// A component with fields that point inside and outside its own tree.
class Linker : public Behaviour {
 public:
  int hp = 1;
  std::shared_ptr<Stats> stats;
  std::string label;
  Ref<GameObject> target;   // inside the cloned tree: follows the clone
  Ref<GameObject> outside;  // outside it: kept
  std::vector<Ref<Transform>> path;
  // Not registered, so a clone gets it only from its own Awake; -1 means Awake has not run.
  int hpAtAwake = -1;

 protected:
  void Awake() override { hpAtAwake = hp; }
};

class Instantiation : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Reflect<Stats>("Test.Stats").Field("level", &Stats::level);
    Reflect<Linker>("Test.Linker")
        .Base<Behaviour>()
        .Field("hp", &Linker::hp)
        .Field("stats", &Linker::stats)
        .Field("label", &Linker::label)
        .Field("target", &Linker::target)
        .Field("outside", &Linker::outside)
        .Field("path", &Linker::path);
  }
};

TEST_F(Instantiation, ClonesTreeFieldsAndRemapsInnerReferences) {
  GameObject* world = GameObject::Create("world");
  GameObject* src = GameObject::Create("hero");
  GameObject* hand = GameObject::Create("hand", src->transform());
  hand->transform()->set_localPosition({1, 0, 0});
  auto* l = src->AddComponent<Linker>();
  // Awake has already run on the source with hp at 1. The clone's hpAtAwake of 7 therefore proves
  // that its fields were filled before its own Awake.
  l->hp = 7;
  l->label = "x";
  l->target = hand;
  l->outside = world;
  l->path = {hand->transform(), world->transform()};
  l->stats = std::make_shared<Stats>();
  l->stats->level = 3;
  GameObject* copy = Instantiate(src);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "hero(Clone)");
  auto* cl = copy->GetComponent<Linker>();
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(cl->hp, 7);
  EXPECT_EQ(cl->hpAtAwake, 7);  // fields are copied before Awake
  EXPECT_EQ(cl->label, "x");
  // Only the root's name gets the suffix; the child keeps its own, so hand is found under the
  // copy.
  GameObject* copyHand = copy->transform()->Find("hand")->gameObject();
  EXPECT_EQ(cl->target.get(), copyHand);
  EXPECT_EQ(cl->outside.get(), world);
  ASSERT_EQ(cl->path.size(), 2u);
  EXPECT_EQ(cl->path[0].get(), copyHand->transform());
  EXPECT_EQ(cl->path[1].get(), world->transform());
  EXPECT_EQ(copyHand->transform()->localPosition(), Vector3(1, 0, 0));
  ASSERT_NE(cl->stats, nullptr);
  EXPECT_NE(cl->stats, l->stats);  // the clone owns its own data object
  EXPECT_EQ(cl->stats->level, 3);
}

TEST_F(Instantiation, TemplateSleepsUntilCloned) {
  // tpl owns the whole template tree; part is created under it and shares its sleeping state.
  auto tpl = GameObject::CreateTemplate("tpl");
  tpl->AddComponent<Recorder>();
  GameObject* part = GameObject::Create("part", tpl->transform());
  part->AddComponent<Recorder>();
  EXPECT_TRUE(tpl->isTemplate());
  EXPECT_FALSE(tpl->activeInHierarchy());
  EXPECT_EQ(GameObject::Find("tpl"), nullptr);
  player->RunFrame();
  EXPECT_TRUE(TakeTrace().empty());
  Ref<GameObject> tplRef(tpl.get());

  ScopedLogCapture log;  // Recorder is not registered: left out, with a warning
  // Instantiate recreates components through the registry, so this must come before the clone; the
  // trace below shows both Recorders.
  Reflect<Recorder>("Test.Recorder").Base<Behaviour>();
  GameObject* parent = GameObject::Create("parent");
  // Cloning under an active parent wakes the copy at once: the root gets Awake and OnEnable before
  // its child does, and no frame has to run.
  GameObject* copy = Instantiate(tpl.get(), parent->transform());
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  EXPECT_EQ(TakeTrace(), (Events{"tpl(Clone).Awake", "tpl(Clone).OnEnable", "part.Awake", "part.OnEnable"}));
  tpl.reset();
  EXPECT_FALSE(tplRef);  // the shared owner destroyed the template tree
  EXPECT_TRUE(IsAlive(copy));
}

TEST_F(Instantiation, InactiveOriginalGivesInactiveCloneAndUnregisteredComponentsWarn) {
  // Declared in the test and never registered, so Instantiate leaves it out and warns once.
  class Plain : public Behaviour {};
  GameObject* src = GameObject::Create("src");
  src->AddComponent<Plain>();
  src->SetActive(false);
  ScopedLogCapture log;
  GameObject* copy = Instantiate(src);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->GetComponent<Plain>(), nullptr);
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);
}

TEST_F(SceneTest, LoadSceneReplacesRootsAndKeepsDontDestroyOnLoad) {
  int built = 0;
  // Only stores the builder. It runs when the load happens, which the built counter makes visible.
  SceneManager::RegisterScene("Battle", [&](Scene&) {
    ++built;
    GameObject::Create("enemy");
  });
  GameObject* keep = GameObject::Create("GameManager");
  keep->AddComponent<Recorder>();
  GameObject* gone = GameObject::Create("old");
  gone->AddComponent<Recorder>();
  DontDestroyOnLoad(keep);
  // Drops the Awake and OnEnable entries, leaving just the events of the coming frame.
  TakeTrace();
  Ref<GameObject> goneRef(gone);
  SceneManager::LoadScene("Battle");
  EXPECT_EQ(built, 0);  // at the end of the frame
  player->RunFrame();
  EXPECT_EQ(built, 1);
  EXPECT_FALSE(goneRef);
  EXPECT_TRUE(IsAlive(keep));
  EXPECT_EQ(keep->scene(), &SceneManager::DontDestroyOnLoadScene());
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Battle");
  EXPECT_NE(GameObject::Find("enemy"), nullptr);
  EXPECT_NE(GameObject::Find("GameManager"), nullptr);
  Events t = TakeTrace();
  // Searched instead of compared whole, because the frame adds ordinary lifecycle events too.
  EXPECT_NE(std::find(t.begin(), t.end(), "old.OnDestroy"), t.end());
  EXPECT_EQ(std::find(t.begin(), t.end(), "GameManager.OnDestroy"), t.end());
}

TEST_F(SceneTest, UnknownSceneKeepsTheCurrentOne) {
  ScopedLogCapture log;
  Ref<GameObject> a(GameObject::Create("a"));
  // A failed load tears nothing down, so the object in the current scene stays alive.
  EXPECT_FALSE(SceneManager::LoadSceneNow("Nowhere"));
  EXPECT_TRUE(a);
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
  // A provider supplies builders on demand and returns nullptr for names it does not know.
  // LoadSceneNow switches at once, without waiting for a frame.
  SceneManager::SetSceneProvider([](const std::string& name) -> SceneManager::Builder {
    if (name != "FromDisk") return nullptr;
    return [](Scene&) { GameObject::Create("loaded"); };
  });
  EXPECT_TRUE(SceneManager::LoadSceneNow("FromDisk"));
  EXPECT_FALSE(a);
  EXPECT_NE(GameObject::Find("loaded"), nullptr);
}

TEST_F(SceneTest, DontDestroyOnLoadRefusesChildren) {
  ScopedLogCapture log;
  GameObject* p = GameObject::Create("p");
  GameObject* c = GameObject::Create("c", p->transform());
  DontDestroyOnLoad(c);
  EXPECT_EQ(c->scene(), &SceneManager::GetActiveScene());
  EXPECT_TRUE(log.Contains(LogLevel::Warning,
                           "DontDestroyOnLoad only works for root GameObjects or components on root GameObjects."));
}

// The SDK's callback path.
class Sdk : public Behaviour {
 public:
  std::vector<std::string> got;
  void OnLogin(const std::string& text) { got.push_back(text); }
  void Ping() { got.push_back("ping"); }
};

TEST_F(SceneTest, SendMessageCallsRegisteredMethodsByName) {
  Reflect<Sdk>("Test.Sdk").Base<Behaviour>().Method("OnLogin", &Sdk::OnLogin).Method("Ping", &Sdk::Ping);
  auto* sdk = GameObject::Create("SDKManager")->AddComponent<Sdk>();
  SendMessage("SDKManager", "OnLogin", "{\"uid\":1}");
  SendMessage("SDKManager", "Ping", "ignored");
  EXPECT_EQ(sdk->got, (std::vector<std::string>{"{\"uid\":1}", "ping"}));
  // A missing object and a missing method are both logged as errors; neither call throws.
  ScopedLogCapture log;
  SendMessage("Nobody", "OnLogin", "x");
  SendMessage("SDKManager", "Missing", "x");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "SendMessage: object Nobody not found!"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "SendMessage Missing has no receiver!"));
}

TEST_F(SceneTest, AddComponentByRegisteredName) {
  Reflect<Sdk>("Test.Sdk").Base<Behaviour>();
  GameObject* go = GameObject::Create("a");
  EXPECT_NE(dynamic_cast<Sdk*>(go->AddComponent("Test.Sdk")), nullptr);
  EXPECT_NE(dynamic_cast<Sdk*>(go->AddComponent("Sdk")), nullptr);
  // A base class name matches too and returns the first fit. Index 1 is the first Sdk, behind the
  // Transform.
  EXPECT_EQ(go->GetComponent("Behaviour"), go->components()[1].get());
  ScopedLogCapture log;
  EXPECT_EQ(go->AddComponent("Test.Nope"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "AddComponent: unknown component type Test.Nope"));
}

}  // namespace
}  // namespace engine::testing
