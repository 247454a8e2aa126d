/*
 * Starts the client's services and ties the hot update to them. Awake brings up the SDK, clones
 * two templates, builds a HotUpdate with the callbacks from MakeUpdateHooks and starts its check.
 * Download requests come back through BeginDownload, which queues them on the ThreadManager, and
 * the reports go into the update's inbox. Once the resources are ready, the update calls
 * OnResourceInited, which starts the scripts. The forwarding methods need Awake to have run,
 * because update_ is empty until then.
 */
#include "shell/update/game_manager.h"

#include "assets/qv_asset_cache_mgr.h"
#include "assets/qv_iload_asset.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/extras/crash_reporter.h"
#include "engine/input/input.h"
#include "sdk/sdk_manager.h"
#include "sdk/vun_sdk_imp.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/update/thread_manager.h"
#include "shell/update/ui_loading.h"

GameManagerHooks& GameManager::Hooks() {
  static GameManagerHooks hooks;
  return hooks;
}

void GameManager::ResetHooks() { Hooks() = GameManagerHooks{}; }

void GameManager::CallMethod(const std::string& module, const std::string& function) {
  if (Hooks().callMethod) Hooks().callMethod(module, function);
}

namespace {
void Analyze(const std::string& action, const std::string& param) {
  if (GameManager::Hooks().analyze) {
    GameManager::Hooks().analyze(action, param);
  } else {
    SDKManager::analyzeShuShu(action, param);
  }
}
}  // namespace

UpdateHooks GameManager::MakeUpdateHooks() {
  UpdateHooks h;
  h.analytics = [](const std::string& param) { Analyze("shushu", param); };
  h.hideProgress = [](bool show) {
    if (Hooks().hideProgress) {
      Hooks().hideProgress(show);
    } else if (UILoading* loading = UILoading::Instance()) {
      loading->HideProgress(show);
    }
  };
  // With no loader the result is an empty task; HotUpdate::InitializeAssets sees that it is not
  // valid and runs the callback itself.
  h.assetInitialize = [](std::function<void()> onDone) {
    if (Hooks().assetInitialize) return Hooks().assetInitialize(std::move(onDone));
    QvILoadAsset* loader = QvAssetCacheMgr::AssetMgr();
    return loader ? loader->Initialize(std::move(onDone)) : engine::Task();
  };
  // The callbacks hold a Ref and test it on each call, so a call made once the component is gone
  // has no effect.
  engine::Ref<GameManager> self(this);
  h.beginDownload = [self](const std::string& url, const std::string& file) {
    if (GameManager* gm = self.get()) gm->BeginDownload(url, file);
  };
  h.stopWatchdog = [self] {
    if (GameManager* gm = self.get())
      if (auto* tm = gm->CachedManager<ThreadManager>(ManagerName::Thread)) tm->StopTimer();
  };
  h.onResourceInited = [self] {
    if (GameManager* gm = self.get()) gm->OnResourceInited();
  };
  return h;
}

void GameManager::CloneTemplate(const std::string& name) {
  std::shared_ptr<engine::GameObject> tpl =
      Hooks().loadTemplate
          ? Hooks().loadTemplate(name)
          : std::dynamic_pointer_cast<engine::GameObject>(QvAssetCacheMgr::Instance().LoadResource(name));
  // A missing template is logged and start-up goes on without it.
  if (!tpl) {
    engine::Log::Error("GameManager: the built-in template \"" + name + "\" is missing");
    return;
  }
  engine::Instantiate(tpl.get());
}

void GameManager::Awake() {
  if (Hooks().initSdk) {
    Hooks().initSdk();
  } else {
    vunsdk::VunSdkImp::Instance().Init();
  }
  Analyze("shushu", "event_startup");
  engine::Time::set_timeScale(1);
  engine::DontDestroyOnLoad(gameObject());
  CloneTemplate("UILoading");
  CloneTemplate("BlackPanel");
  engine::CrashReporter::SetDebugMode(false);
  engine::CrashReporter::SetExceptionHandler(true);
  // update_ must be set before CheckExtractResource, which does nothing without it. The UILoading
  // template is cloned earlier because the progress callback looks for its instance.
  update_ =
      std::make_unique<HotUpdate>(*this, Hooks().roots ? Hooks().roots() : UpdateRoots::Current(), MakeUpdateHooks());
  CheckExtractResource();
}

void GameManager::Update() {
  if (engine::Input::GetKeyUp("escape")) CallMethod("UIManager", "OnExit");
}

void GameManager::OnDestroy() {
  // The update's coroutines run on this component and use update_, so they stop before anything
  // else is taken down.
  StopAllCoroutines();
  if (Hooks().networkUnload) Hooks().networkUnload();
  if (Hooks().luaClose) Hooks().luaClose();
  engine::Log::Info("~GameManager was destroyed");
}

void GameManager::CheckExtractResource() {
  if (update_) update_->CheckExtractResource();
}

void GameManager::ResetUpdate() {
  if (update_) update_->ResetUpdate();
}

void GameManager::GotoUpdate() {
  if (update_) update_->GotoUpdate();
}

bool GameManager::IsDownOK(const std::string& file) const { return update_ && update_->IsDownOK(file); }

void GameManager::BeginDownload(const std::string& url, const std::string& file) {
  auto* tm = CachedManager<ThreadManager>(ManagerName::Thread);
  if (tm == nullptr || !update_) {
    engine::Log::Error("GameManager: no ThreadManager to download " + url);
    return;
  }
  // The worker reports under the same `file` string that the download loops look for, so it must
  // be passed on unchanged.
  ThreadEvent ev{std::string(NotiConst::UPDATE_DOWNLOAD), {url, file}};
  if (AppConst::UpdateParallel > 1) ev.evParams.emplace_back(AppConst::UpdateParallel);  // the in-flight limit
  // The inbox, not this component, receives the report: it may come after the manager is gone.
  std::shared_ptr<DownloadInbox> inbox = update_->inbox();
  // The callback shares ownership of the inbox, which keeps it alive until the last report.
  tm->AddEvent(std::move(ev), [inbox](const NotiData& d) { HotUpdate::OnThreadCompleted(*inbox, d); });
}

void GameManager::OnThreadCompleted(const NotiData& record) {
  if (update_) HotUpdate::OnThreadCompleted(*update_->inbox(), record);
}

void GameManager::OnResourceInited() {
  GameManagerHooks& h = Hooks();
  if (h.luaInitStart) h.luaInitStart();
  for (const char* file : {"Logic/Network", "Logic/Game", "Logic/Account"})
    if (h.luaDoFile) h.luaDoFile(file);
  if (h.networkOnInit) h.networkOnInit();
  CallMethod("Game", "OnInitOK");
  // Set last, so a reader that sees true can count on the script start steps above having run.
  initialize = true;
}
