/*
 * Ends an effect object through a named, delayed engine call: enabling schedules QvD, which
 * destroys the object or hands it to its pool.
 */
#include "effects/delay_destroy.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "services/object_pool_manager.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"

void delayDestroy::OnEnable() {
  // Without this, a call still pending from an earlier enabling would also run, before the new
  // duration is up.
  CancelInvoke("QvD");
  Invoke("QvD", duration);
}

void delayDestroy::QvD() {
  engine::GameObject* go = gameObject();
  if (needDes) {
    engine::Destroy(go);
    return;
  }
  if (cachName.empty()) return;
  auto* pools = AppFacade::Instance().GetManager<ObjectPoolManager>(ManagerName::ObjectPool);
  std::shared_ptr<GameObjectPool> pool = pools ? pools->GetPool(cachName) : nullptr;
  go->SetActive(false);
  if (!pool) {
    engine::Log::Warning("delayDestroy: no pool available with name: " + cachName);
    return;
  }
  pool->ReturnObjectToPool(cachName, go);
  cachName.clear();
}
