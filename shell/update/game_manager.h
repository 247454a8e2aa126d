// GameManager: the manager registered last at start-up ("GameManager"). Its creation step brings up
// the SDK adaptor, the loading screen and the crash reporter and starts the resource check; it owns the
// hot update (hot_update.h) and forwards the update operations to it; the script start
// (OnResourceInited) runs the script host once the resources are current. Every frame it turns a
// released Escape key into UIManager.OnExit; at destruction it unloads the network front and closes the
// script host.
//
// Neighbours are reached through GameManagerHooks so tests can stand in for them. An empty hook means
// the real neighbour where the shell knows one (SDK adaptor and analytics, built-in templates through
// QvAssetCacheMgr, UILoading's progress bar, the installed asset loader) and nothing otherwise; the
// script host's hooks are installed by ConnectScriptHost (shell/framework.h). Main thread, except
// OnThreadCompleted (the download worker's threads; it touches only the update's guarded inbox).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/task.h"
#include "shell/base/base.h"
#include "shell/base/thread_event.h"
#include "shell/update/hot_update.h"

struct GameManagerHooks {
  // Creation steps 1-2: the platform SDK adaptor (empty: VunSdkImp::Init), and analytics (action,
  // parameter; empty: SDKManager::analyzeShuShu).
  std::function<void()> initSdk;
  std::function<void(const std::string& action, const std::string& param)> analyze;
  // Steps 4-5: a built-in template by name; empty: QvAssetCacheMgr's resource load.
  std::function<std::shared_ptr<engine::GameObject>(const std::string& name)> loadTemplate;
  // The loading screen's progress bar (empty: UILoading::Instance()), and the asset manager's
  // Initialize(callback) as a task (empty:
  // QvAssetCacheMgr::AssetMgr()'s; with no loader installed the callback runs at once).
  std::function<void(bool show)> hideProgress;
  std::function<engine::Task(std::function<void()> onDone)> assetInitialize;
  // The script host (LuaScriptMgr) and the network front (NetworkManager).
  std::function<void()> luaInitStart;
  std::function<void(const std::string& file)> luaDoFile;
  std::function<void()> networkOnInit;
  std::function<void()> networkUnload;
  std::function<void()> luaClose;
  // Util.CallMethod(module, function): calls the global script function module.function if it exists.
  std::function<void(const std::string& module, const std::string& function)> callMethod;
  // Overrides the roots the update works on (tests); empty: UpdateRoots::Current().
  std::function<UpdateRoots()> roots;
};

class GameManager : public Manager {
 public:
  // Process-wide; false until the scripts have been started, never false again.
  static inline bool initialize = false;
  static GameManagerHooks& Hooks();
  static void ResetHooks();
  // Util.CallMethod through the hook; nothing when there is no script host.
  static void CallMethod(const std::string& module, const std::string& function);

  void CheckExtractResource();
  void ResetUpdate();
  void GotoUpdate();
  bool IsDownOK(const std::string& file) const;
  // Queues an "UpdateDownload" job [url, file] on the registry's ThreadManager.
  void BeginDownload(const std::string& url, const std::string& file);
  void OnThreadCompleted(const NotiData& record);
  // The script start: S1 script host, S2 the three logic files, S3 network front, S4 Game.OnInitOK,
  // S5 initialize.
  void OnResourceInited();

  // The update state; none before the creation step.
  HotUpdate* update() { return update_.get(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void CloneTemplate(const std::string& name);
  UpdateHooks MakeUpdateHooks();

  std::unique_ptr<HotUpdate> update_;
};
