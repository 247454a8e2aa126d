/*
 * Builds UI panels in a coroutine spread over two frame ends and destroys them by name.
 * CreatePanel checks the parent and starts StartCreatePanel, which loads the template, clones it
 * and then reports to the script. Every early exit releases the script handle, so the handle is
 * given up whether or not a panel appears.
 */
#include "ui/panel_manager.h"

#include "assets/resource_manager.h"
#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "ui/lua_behaviour.h"

namespace {

void ReleaseHandle(engine::LuaFunction& func) {
  if (func) func.Release();
}

// Yields null when the resource manager, the bundle or the asset is absent; the caller tests only
// the final result.
std::shared_ptr<engine::GameObject> PanelTemplate(const std::string& name, const std::string& assetName) {
  auto* res = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource);
  std::shared_ptr<engine::AssetBundle> bundle = res ? res->LoadBundle(name) : nullptr;
  return bundle ? bundle->LoadAsset<engine::GameObject>(assetName) : nullptr;
}

}  // namespace

void PanelManager::CreatePanel(std::string name, engine::LuaFunction func) {
  if (!parent) {
    engine::Log::Error("PanelManager.CreatePanel(" + name + "): no parent to create panels under");
    ReleaseHandle(func);
    return;
  }
  StartCoroutine(StartCreatePanel(std::move(name), std::move(func)));
}

// The parameters are taken by value so that they live in the coroutine frame across the waits.
engine::Task PanelManager::StartCreatePanel(std::string name, engine::LuaFunction func) {
  const std::string assetName = name + "Panel";
  std::shared_ptr<engine::GameObject> tpl = PanelTemplate(name, assetName);
  engine::WaitForEndOfFrame first;
  co_await first;
  // Tested after the wait because things may change meanwhile: of two requests for the same name
  // in one frame, the second finds the first one's child here and stops.
  if (!parent || parent->Find(assetName) || !tpl) {
    ReleaseHandle(func);
    co_return;
  }
  engine::GameObject* go = engine::Instantiate(tpl.get());
  go->set_name(assetName);
  go->set_layer(engine::LayerMask::NameToLayer("Default"));
  go->transform()->SetParent(parent.get(), false);
  go->transform()->set_localScale(engine::Vector3::one());
  go->transform()->set_localPosition(engine::Vector3::zero());
  // Held as a Ref because the panel may be destroyed during the second wait.
  engine::Ref<engine::GameObject> panel(go);
  engine::WaitForEndOfFrame second;
  co_await second;
  if (func) CallHandle(func, panel.get());
  ReleaseHandle(func);
  engine::Log::Info("StartCreatePanel------>>>>" + assetName);
}

void PanelManager::ClosePanel(const std::string& name) {
  if (!parent) {
    engine::Log::Error("PanelManager.ClosePanel(" + name + "): no parent to look for panels under");
    return;
  }
  // A name without a matching child is ignored.
  if (engine::Transform* panel = parent->Find(name + "Panel")) engine::Destroy(panel->gameObject());
}
