/*
 * Wires the framework together for a host. InstallFramework registers the types, writes the host's
 * overrides into the static settings, installs the shell and last connects the game manager's
 * hooks. The hooks are small lambdas that look up their target when called, so managers and the
 * loading screen need not exist yet at that time.
 */
#include "app/framework.h"

#include "assets/qv_asset_cache_mgr.h"
#include "assets/qv_assetbundle_load.h"
#include "data/qv_util.h"
#include "data/util.h"
#include "engine/core/log.h"
#include "sdk/sdk_manager.h"
#include "sdk/vun_sdk_imp.h"
#include "shell/base/app_const.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/framework.h"
#include "shell/script/lua_manager.h"
#include "shell/update/game_manager.h"
#include "shell/update/show_fps.h"
#include "shell/update/ui_loading.h"
#include "ui/screen_scale_util.h"
#include "ui/ui_manager.h"

namespace qvclient {

namespace {

// The game manager reaches its neighbours in other folders through these hooks.
void ConnectGameManager() {
  // Comes first, so that it cannot wipe the hooks set below.
  GameManager::ResetHooks();
  ConnectScriptHost();
  GameManagerHooks& h = GameManager::Hooks();
  h.initSdk = [] { vunsdk::VunSdkImp::Instance().Init(); };
  h.analyze = [](const std::string& action, const std::string& param) { SDKManager::analyzeShuShu(action, param); };
  h.loadTemplate = [](const std::string& name) {
    // Gives null when the resource is missing or is not a GameObject.
    return std::dynamic_pointer_cast<engine::GameObject>(QvAssetCacheMgr::Instance().LoadResource(name));
  };
  h.hideProgress = [](bool show) {
    if (UILoading* loading = UILoading::Instance()) loading->HideProgress(show);
  };
  h.assetInitialize = [](std::function<void()> onDone) {
    auto* loader = AppFacade::Instance().GetManager<QvAssetbundleLoad>(ManagerName::Assets);
    // Without a loader the caller gets a default-made Task and onDone is not called.
    return loader != nullptr ? loader->Initialize(std::move(onDone)) : engine::Task();
  };
  ConnectLoadingScreenToUIManager();
  ShowFPS::ScaleHooks().begin = [] { ScreenScaleUtil::BeginScreenScale(); };
  ShowFPS::ScaleHooks().end = [] { ScreenScaleUtil::EndScreenScale(); };
}

void ApplyOverrides(const FrameworkSettings& s) {
  if (!s.updateUrl.empty()) {
    std::string url = s.updateUrl;
    // Adds the closing slash if it is missing: "cdn/game" becomes "cdn/game/".
    if (url.back() != '/') url.push_back('/');
    QvUtil::SetDefaultUpdateUrl(url);
  }
  if (!s.contentKey.empty()) AppConst::password = s.contentKey;
  if (s.noUpdate) AppConst::IsUpdate = false;
  if (!s.updateKey.empty()) AppConst::UpdateKeyFile = s.updateKey;
  if (s.noSpaceCheck) AppConst::UpdateSpaceCheck = false;
  // Set without a test, unlike its neighbours: the field's default of 1 also overwrites the static
  // value.
  AppConst::UpdateParallel = s.updateParallel;
  if (!s.dataRoot.empty()) {
    std::string root = s.dataRoot;
    if (root.back() != '/') root.push_back('/');
    Util::SetDataRootOverride(root);
  }
}

}  // namespace

void InstallFramework(const FrameworkSettings& settings) {
  RegisterAllTypes();
  ApplyOverrides(settings);
  InstallShell();
  ConnectGameManager();
}

}  // namespace qvclient
