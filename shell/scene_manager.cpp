/*
 * Holds one pooled scene object in ballScene and shows or hides it between matches. The reference
 * reads as empty once the object is destroyed, so the next LoadSecne takes another from the pool.
 */
#include "shell/scene_manager.h"

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "services/object_pool_manager.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"

void SceneManager::LoadSecne(const std::string& name) {
  // While a scene is held, `name` is ignored: LoadSecne("b") after LoadSecne("a") shows the object
  // taken for "a".
  if (engine::GameObject* scene = ballScene.get()) {
    scene->SetActive(true);
    return;
  }
  engine::GameObject* taken = nullptr;
  if (takeFromPool) {
    taken = takeFromPool(name);
  } else if (auto* pools = AppFacade::Instance().GetManager<ObjectPoolManager>(ManagerName::ObjectPool)) {
    taken = pools->Get(name);
  }
  ballScene = taken;
  // Runs even when no object was taken, so the callback must expect null.
  if (initPlayers) initPlayers(taken);
}

void SceneManager::ExitGame() {
  if (engine::GameObject* scene = ballScene.get()) scene->SetActive(false);
  // Undoes an earlier HideScene, so the scene has its camera on when LoadSecne next activates it.
  EnableCamera(true);
}

void SceneManager::HideScene() { EnableCamera(false); }

void SceneManager::EnableCamera(bool on) {
  engine::GameObject* scene = ballScene.get();
  if (scene == nullptr) return;
  engine::Transform* child = scene->transform()->Find("Main Camera");
  if (child == nullptr) return;
  if (auto* cam = child->gameObject()->GetComponent<engine::Camera>()) cam->set_enabled(on);
}
