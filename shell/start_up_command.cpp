/*
 * Builds the running client in response to the start-up message. After an environment check it
 * sets up message handling, then the managers, then the host object's components, and finally the
 * game manager. The sequence matters because each piece is created on the spot and may use what
 * came before it.
 */
#include "shell/start_up_command.h"

#include "assets/qv_assetbundle_load.h"
#include "assets/resource_manager.h"
#include "data/util.h"
#include "engine/core/game_object.h"
#include "sdk/sdk_manager.h"
#include "services/object_pool_manager.h"
#include "services/qv_timer_manager.h"
#include "services/sound_manager.h"
#include "shell/base/manager_name.h"
#include "shell/scene_manager.h"
#include "shell/script/lua_manager.h"
#include "shell/script/network_manager.h"
#include "shell/update/app_view.h"
#include "shell/update/game_manager.h"
#include "shell/update/thread_manager.h"
#include "ui/qv_input_mgr.h"
#include "ui/ui_manager.h"

namespace {

// Util.CallMethod reaches the script host through this; the data layer cannot call it directly.
Util::ScriptResults CallThroughHost(std::string_view module, std::string_view func,
                                    engine::LuaArgs args) {
  return CallScriptMethod(module, func, args);
}

// Each AddManager / AddComponent runs the component's creation step before the next line: the order
// is the order in which managers may rely on each other.
void AddManagers(AppFacade& app) {
  app.AddManager<LuaManager>(ManagerName::Lua);
  // Placed directly after the script host, so the managers created below can already call scripts
  // through Util.
  Util::SetScriptCaller(&CallThroughHost);
  app.AddManager<SoundManager>(ManagerName::Sound);
  app.AddManager<NetworkManager>(ManagerName::Network);
  app.AddManager<SDKManager>(ManagerName::SDK);
  app.AddManager<ResourceManager>(ManagerName::Resource);
  app.AddManager<ThreadManager>(ManagerName::Thread);
  app.AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
  app.AddManager<QvAssetbundleLoad>(ManagerName::Assets);
  app.AddManager<UIManager>(ManagerName::UI);
}

void AttachHostComponents(engine::GameObject& host) {
  host.AddComponent<AppView>();
  host.AddComponent<QvInputMgr>();
  host.AddComponent<QvTimerManager>();
  host.AddComponent<SceneManager>();
}

}  // namespace

void StartUpCommand::Execute(const Message& message) {
  (void)message;
  // A failed check ends start-up before any command, manager or component has been added.
  if (!Util::CheckEnvironment()) return;
  // This view is attached ahead of the managers, so it is already listening when they are created.
  if (engine::GameObject* generator = engine::GameObject::Find("GlobalGenerator")) generator->AddComponent<AppView>();
  AppFacade& app = AppFacade::Instance();
  app.RegisterCommand<SocketCommand>(NotiConst::DISPATCH_MESSAGE);
  AddManagers(app);
  // Without a host object these components are skipped, and start-up still goes on.
  if (engine::GameObject* host = app.AppGameManager()) AttachHostComponents(*host);
  // Last, because its creation starts the resource check, whose notifications need the views and
  // managers above.
  app.AddManager<GameManager>(ManagerName::Game);
}

// Binds the body by reference without looking at its type, so any payload is accepted.
void SocketCommand::Execute(const Message& message) { [[maybe_unused]] const std::any& body = message.Body; }
