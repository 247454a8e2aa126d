/*
 * Keeps clones of one template on a stack and lends them out. Both ways of taking an object go
 * through Pop, which takes the top entry or clones a new object, and differ only in the active
 * state they set afterwards. Objects come in through AddObjectToPool, for the initial fill as for
 * returns. The used count moves only in Pop and ReturnObjectToPool, so filling the pool leaves it
 * at zero.
 */
#include "services/game_object_pool.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "services/res_name.h"

GameObjectPool::GameObjectPool(std::string name, engine::GameObject* prefab, int initCount, int max,
                               engine::Transform* pool, bool needRecycle)
    : maxSize(max),
      poolSize(initCount),
      poolName(std::move(name)),
      poolRoot(pool),
      poolObjectPrefab(prefab),
      prefabKeep_(prefab ? prefab->templateOwner() : nullptr) {
  Fill(initCount, needRecycle);
}

void GameObjectPool::Fill(int initCount, bool needRecycle) {
  for (int i = 0; i < initCount; ++i)
    if (engine::GameObject* go = NewObjectInstance()) AddObjectToPool(go, needRecycle);
}

engine::GameObject* GameObjectPool::NewObjectInstance() {
  engine::GameObject* prefab = poolObjectPrefab.get();
  return prefab ? engine::Instantiate(prefab) : nullptr;
}

// ReturnObjectToPool passes needRecycle as false, so an object tagged during the fill does not
// gain another ResName on each return.
void GameObjectPool::AddObjectToPool(engine::GameObject* go, bool needRecycle) {
  if (!go) return;
  if (needRecycle) go->AddComponent<ResName>()->resName = poolName;
  go->SetActive(false);
  availableObjStack.emplace_back(go);
  go->transform()->SetParent(poolRoot.get(), false);
}

engine::GameObject* GameObjectPool::Pop() {
  engine::GameObject* go = nullptr;
  if (availableObjStack.empty()) {
    go = NewObjectInstance();
  } else {
    go = availableObjStack.back().get();
    availableObjStack.pop_back();
  }
  // A stacked object destroyed while at rest comes out as null: its entry is dropped, it is not
  // counted, and no clone replaces it in this call.
  if (go) ++used_;
  return go;
}

engine::GameObject* GameObjectPool::NextAvailableObject() {
  engine::GameObject* go = Pop();
  if (go) go->SetActive(true);
  return go;
}

engine::GameObject* GameObjectPool::NextAvailableObject2() {
  engine::GameObject* go = Pop();
  if (go) go->SetActive(false);
  return go;
}

void GameObjectPool::ReturnObjectToPool(const std::string& pool, engine::GameObject* po) {
  if (pool == poolName) {
    // Stops at zero, since an object this pool never handed out can also be given back.
    if (po && used_ > 0) --used_;
    return AddObjectToPool(po, false);
  }
  engine::Log::Error("Trying to add object to incorrect pool " + poolName + " ");
}

void GameObjectPool::Release() {
  for (auto& go : availableObjStack)
    if (go) engine::Destroy(go.get());
  availableObjStack.clear();
  // From here NewObjectInstance yields null, so the emptied pool hands out nothing.
  poolObjectPrefab = nullptr;
  prefabKeep_.reset();
}
