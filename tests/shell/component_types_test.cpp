// Every component class of the framework is created by its class name, from scripts (through the script
// host with the composed bindings) and from templates, and is found again through its bases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "assets/qv_assetbundle_load.h"
#include "assets/qv_load_resources.h"
#include "assets/resource_manager.h"
#include "data/timer_manager.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "sdk/sdk_manager.h"
#include "sdk/vun_sdk_listener.h"
#include "services/delay.h"
#include "services/object_pool_manager.h"
#include "services/qv_timer_manager.h"
#include "services/res_name.h"
#include "services/sound_manager.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/base/base.h"
#include "shell/base/manager_name.h"
#include "shell/framework.h"
#include "shell/main_entry.h"
#include "shell/scene_manager.h"
#include "shell/script/lua_loader.h"
#include "shell/script/lua_manager.h"
#include "shell/script/network_manager.h"
#include "shell/update/app_view.h"
#include "shell/update/black_panel.h"
#include "shell/update/game_manager.h"
#include "shell/update/loading.h"
#include "shell/update/show_fps.h"
#include "shell/update/thread_manager.h"
#include "shell/update/ui_loading.h"
#include "tests/support/scratch_dir.h"
#include "ui/drag_behaviour.h"
#include "ui/event_trigger_listener.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/look_at_camera.h"
#include "ui/mouse_moveand_scale.h"
#include "ui/qv_input_mgr.h"
#include "ui/ui_manager.h"

namespace {

using engine::LogLevel;

// typeid on a dereferenced polymorphic pointer gives the dynamic type, so only the class itself
// passes: a UIManager is not Exactly<LuaBehaviour>, even though it can be found by that base. Null
// is tested first because typeid throws bad_typeid on a dereferenced null pointer.
template <class T>
bool Exactly(const engine::Component* c) {
  return c != nullptr && typeid(*c) == typeid(T);
}

struct ComponentCase {
  const char* name;
  const char* base;  // a registered base GetComponent finds it by; none when only Component is

  // Points to the Exactly instance for the expected class, which lets one array hold checks for
  // many different types.
  bool (*exactly)(const engine::Component*);
};

// Both creation tests loop over this table, so a new component class is covered by them once it
// has a row here. Names are written without a namespace: VunSdkListener is found by its bare name
// although its class lives in vunsdk.
const ComponentCase kFrameworkComponents[] = {
    {"Base", "Behaviour", &Exactly<Base>},
    {"View", "Base", &Exactly<View>},
    {"Manager", "Base", &Exactly<Manager>},
    {"TimerManager", "Behaviour", &Exactly<TimerManager>},
    {"ResourceManager", "Manager", &Exactly<ResourceManager>},
    {"QvAssetbundleLoad", "Behaviour", &Exactly<QvAssetbundleLoad>},
    {"QvLoadResources", "Behaviour", &Exactly<QvLoadResources>},
    {"SoundManager", "Manager", &Exactly<SoundManager>},
    {"ObjectPoolManager", "Manager", &Exactly<ObjectPoolManager>},
    {"QvTimerManager", "Behaviour", &Exactly<QvTimerManager>},
    {"Delay", "Behaviour", &Exactly<Delay>},
    {"ResName", nullptr, &Exactly<ResName>},
    {"LuaManager", "Manager", &Exactly<LuaManager>},
    {"NetworkManager", "Manager", &Exactly<NetworkManager>},
    {"LuaBehaviour", "View", &Exactly<LuaBehaviour>},
    {"UIManager", "LuaBehaviour", &Exactly<UIManager>},
    {"PanelManager", "Manager", &Exactly<PanelManager>},
    {"EventTriggerListener", "Behaviour", &Exactly<EventTriggerListener>},
    {"DragBehaviour", "Behaviour", &Exactly<DragBehaviour>},
    {"DropBehaviour", "Behaviour", &Exactly<DropBehaviour>},
    {"QvInputMgr", "Behaviour", &Exactly<QvInputMgr>},
    {"MouseMoveandScale", "Behaviour", &Exactly<MouseMoveandScale>},
    {"LookAtCamera", "Behaviour", &Exactly<LookAtCamera>},
    {"VunSdkListener", "Behaviour", &Exactly<vunsdk::VunSdkListener>},
    {"SDKManager", "Manager", &Exactly<SDKManager>},
    {"GameManager", "Manager", &Exactly<GameManager>},
    {"ThreadManager", "Manager", &Exactly<ThreadManager>},
    {"AppView", "View", &Exactly<AppView>},
    {"UILoading", "Behaviour", &Exactly<UILoading>},
    {"BlackPanel", "Behaviour", &Exactly<BlackPanel>},
    {"Loading", "Behaviour", &Exactly<Loading>},
    {"ShowFPS", "Behaviour", &Exactly<ShowFPS>},
    {"Main", "Behaviour", &Exactly<Main>},
    {"SceneManager", "Behaviour", &Exactly<SceneManager>},
};

// The script host on the manager host object, its state holding the composed bindings. Components are
// added to an inactive object, so none of them wakes up and starts its part of the client.
class ComponentTypes : public ::testing::Test {
 protected:
  // The types and the shell are installed before the script host is added, and the GameManager
  // object is created before AddManager, which puts the host on it. The assertions come before the
  // script is loaded because DoString needs a live state.
  void SetUp() override {
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>(0.02));
    AppConst::ResetSettings();
    InstallShell();
    RegisterAllTypes();
    RegisterAllTypes();  // a second call changes nothing
    // The data root is static, so TearDown sets it again to keep the next test from inheriting
    // this scratch folder.
    LuaLoader::SetDataRoot(dir.path().string());
    engine::GameObject::Create("GameManager");
    host = AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->LUASTATTE(), nullptr);
    // AddByName checks on the script side that a component refers back to its own object. Its nil
    // test lets an unknown class name come back as nil instead of raising an error on
    // c.gameObject.
    host->LUASTATTE()->DoString(R"(
      function AddByName(go, name)
        local c = go:AddComponent(name)
        if c ~= nil then
          assert(c.gameObject == go, name .. ": not on its object")
        end
        return c
      end
      function FindByName(go, name) return go:GetComponent(name) end)");
    probe = engine::GameObject::Create("probe");
    probe->SetActive(false);
  }
  // The script host is removed while the player still exists.
  void TearDown() override {
    AppFacade::Instance().RemoveManager(ManagerName::Lua);
    LuaLoader::SetDataRoot("");
    player.reset();
  }

  // Null comes back when the call fails, when it returns nothing and when the script returns nil.
  // A test that expects null therefore has to look at the log to know which one it got.
  engine::Object* Call(const char* function, engine::GameObject* go, const std::string& name) {
    auto results = host->CallFunction(function, {engine::LuaValue(static_cast<engine::Object*>(go)), name});
    return results && !results->empty() ? results->front().AsObject() : nullptr;
  }

  // Declared first, so it is destroyed after the other members of this fixture.
  qv_test::ScratchDir dir{"qv_component_types"};
  std::unique_ptr<engine::Player> player;
  LuaManager* host = nullptr;
  engine::GameObject* probe = nullptr;
};

// Each class gets a fresh child of the inactive probe, so it is inactive in the hierarchy and does
// not wake. Finding it by its base must return the very same component, not merely one of a
// fitting type.
TEST_F(ComponentTypes, ScriptsAddEveryFrameworkComponentByClassName) {
  for (const ComponentCase& c : kFrameworkComponents) {
    SCOPED_TRACE(c.name);
    // Opened anew for each class, so an error is charged to the class named in the trace.
    engine::ScopedLogCapture log;
    auto* go = engine::GameObject::Create(c.name, probe->transform());
    auto* added = dynamic_cast<engine::Component*>(Call("AddByName", go, c.name));
    EXPECT_TRUE(c.exactly(added));
    if (c.base) {
      EXPECT_EQ(Call("FindByName", go, c.base), added) << "by base " << c.base;
    }
    // The transform and the added component: adding one class must not bring a second one along.
    EXPECT_EQ(go->components().size(), 2u);
    EXPECT_TRUE(log.texts(LogLevel::Error).empty());
  }
}

// The same table goes through the template builder, which needs no script call. For Delay the text
// becomes {"name": "t", "components": [{"type": "Delay"}]}. A failed build returns a null tree, so
// the assertion ends the test there with the builder's error text rather than dereferencing it.
TEST_F(ComponentTypes, TemplatesCreateEveryFrameworkComponentByClassName) {
  for (const ComponentCase& c : kFrameworkComponents) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto tree = engine::BuildTemplate(std::string(R"({"name": "t", "components": [{"type": ")") + c.name + R"("}]})",
                                      nullptr, error);
    ASSERT_NE(tree, nullptr) << error;
    engine::Component* made = tree->GetComponent(c.name);
    EXPECT_TRUE(c.exactly(made));
    if (c.base) {
      EXPECT_EQ(tree->GetComponent(c.base), made) << "by base " << c.base;
    }
  }
}

// The two ways fail differently. From a script the add returns nil, logs exactly one error and
// leaves the object as it was; in a template one unknown type makes the whole build return null,
// with the reason in the error string.
TEST_F(ComponentTypes, AnUnknownNameAddsNothing) {
  {
    engine::ScopedLogCapture log;
    EXPECT_EQ(Call("AddByName", probe, "NoSuchManager"), nullptr);
    EXPECT_EQ(log.texts(LogLevel::Error),
              (std::vector<std::string>{"AddComponent: unknown component type NoSuchManager"}));
    EXPECT_EQ(probe->components().size(), 1u);  // its transform
  }
  std::string error;
  auto tree = engine::BuildTemplate(R"({"name": "t", "components": [{"type": "NoSuchManager"}]})", nullptr, error);
  EXPECT_EQ(tree, nullptr);
  EXPECT_NE(error.find("unknown component type \"NoSuchManager\""), std::string::npos) << error;
}

}  // namespace
