/*
 * Checks how managers are attached to the host object, looked up by name and type, cached by other
 * components and dropped again, and how a component singleton finds its instance. Facade attaches
 * components to the object named GameManager, so that object must exist before a manager is added.
 * Removal destroys a component at the end of the frame, which is why tests run a frame before
 * looking at the host.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "shell/base/app_facade.h"
#include "shell/base/component_singleton.h"

// Outside any namespace: the singleton messages carry the plain type name.
class Loner : public ComponentSingleton<Loner> {
 public:
  // Lets a test record a chosen instance by hand, which is how the repeat message is provoked.
  void Record() { RecordSingleton(); }
};

namespace {

// Two distinct types, so that a lookup by the right name but the wrong type can be told from a
// hit.
struct AlphaManager : Manager {};
struct BetaManager : Manager {};

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(0.02)); }
  void TearDown() override {
    // The recorded instance is static, so it is cleared before the player destroys the component
    // it may point to.
    Loner::set_Instance(nullptr);
    player.reset();
  }
  std::unique_ptr<engine::Player> player;
};

TEST_F(Registry, AddGetRemove) {
  auto* host = engine::GameObject::Create("GameManager");
  Facade f;
  std::vector<std::string> seen;
  // Hears of a name when a manager is newly attached. Adding Alpha a second time returns the
  // existing one and must not be reported, so seen ends with two names.
  f.ObserveManagers([&](const std::string& n) { seen.push_back(n); });
  EXPECT_EQ(f.AppGameManager(), host);

  auto* alpha = f.AddManager<AlphaManager>("Alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(f.AddManager<AlphaManager>("Alpha"), alpha);  // nothing new
  EXPECT_EQ(host->GetComponents<AlphaManager>().size(), 1u);
  f.AddManager<BetaManager>("Beta");
  EXPECT_EQ(f.ManagerNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"Alpha", "Beta"}));

  EXPECT_EQ(f.GetManager<AlphaManager>("Alpha"), alpha);
  EXPECT_EQ(f.GetManager<BetaManager>("Alpha"), nullptr);  // wrong type
  for (const char* never : {"TimeManager", "PanelManager", "Player"}) {
    EXPECT_EQ(f.GetManager<Manager>(never), nullptr) << never;
  }

  // Removing an unknown name does nothing. Removing Alpha takes it out of the lookup at once,
  // while the component stays on the host until the frame ends.
  f.RemoveManager("Nobody");
  f.RemoveManager("Alpha");
  EXPECT_EQ(f.GetManager<AlphaManager>("Alpha"), nullptr);
  player->RunFrame();  // Destroy takes effect at the end of the frame
  EXPECT_TRUE(host->GetComponents<AlphaManager>().empty());
  EXPECT_EQ(f.ManagerNames(), (std::vector<std::string>{"Beta"}));
}

TEST_F(Registry, WithoutTheHostObjectNothingIsAttached) {
  Facade f;
  EXPECT_EQ(f.AddManager<AlphaManager>("Alpha"), nullptr);
  EXPECT_TRUE(f.ManagerNames().empty());
}

TEST_F(Registry, BaseCachesManagersAndNoticesTheirDestruction) {
  auto* host = engine::GameObject::Create("GameManager");
  auto& app = AppFacade::Instance();
  // Put on the host directly, not through the registry: it serves only as a component that looks
  // up another.
  auto* user = host->AddComponent<BetaManager>();
  // A failed lookup must not be remembered, or the manager added on the next line would stay
  // invisible to this component.
  EXPECT_EQ(user->CachedManager<AlphaManager>("CacheProbe"), nullptr);
  auto* alpha = app.AddManager<AlphaManager>("CacheProbe");
  EXPECT_EQ(user->CachedManager<AlphaManager>("CacheProbe"), alpha);
  app.RemoveManager("CacheProbe");
  player->RunFrame();
  // The earlier hit must not be returned once its component is destroyed.
  EXPECT_EQ(user->CachedManager<AlphaManager>("CacheProbe"), nullptr);
}

TEST_F(Registry, ComponentSingletonMessages) {
  engine::ScopedLogCapture log;
  EXPECT_EQ(Loner::Instance(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "An instance of Loner is needed in the scene, but there is none."));

  auto* first = engine::GameObject::Create("a")->AddComponent<Loner>();
  auto* second = engine::GameObject::Create("b")->AddComponent<Loner>();
  EXPECT_EQ(Loner::Instance(), first);  // found by the search
  // Recording a second instance while the first is held logs the repeat error and leaves the first
  // in place.
  second->Record();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Repeat XComponentSingletonLoner"));
  EXPECT_EQ(Loner::Instance(), first);

  // Takes effect at once, so no frame is needed before the next lookup.
  engine::DestroyImmediate(first->gameObject());
  EXPECT_EQ(Loner::Instance(), second);  // the recorded one is gone: searched again
  Loner::set_Instance(nullptr);
  EXPECT_EQ(Loner::Instance(), second);
}

}  // namespace
