/*
 * Finds or builds pools by name and passes their objects to C++ callbacks and Lua functions. A
 * request for a bundle's object is served from an existing pool, or loads the bundle, builds a
 * pool around its template and serves from that. Teardown has two routes: RemovePool lets the pool
 * destroy its resting objects, while ReleaseFonts moves them to the static releaseList, which
 * stays untouched until UnLoadGo starts the UnLoad task.
 */
#include "services/object_pool_manager.h"

#include "assets/client_log.h"
#include "assets/qv_asset_cache_mgr.h"
#include "assets/qv_assetbundle_load.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/lua/lua_types.h"
#include "services/res_name.h"
#include "services/services_types.h"

const std::array<std::string, 8> ObjectPoolManager::arrStrs = {"Mianyi",  "Fanshan",     "_Damage",     "_Crit",
                                                               "_Shanbi", "PrefabHuifu", "SpecialHurt", "EquipHuifu"};

namespace {

// An object that already carries a ResName keeps it, whatever name it holds, so repeated hand-outs
// never stack up tags.
void TagWith(engine::GameObject* go, const std::string& name) {
  if (go && !go->GetComponent<ResName>()) go->AddComponent<ResName>()->resName = name;
}

// The guard's destructor releases the function even when the call throws. It refers to the
// caller's variable, so that handle is spent afterwards.
void CallAndRelease(engine::LuaFunction& lua, engine::GameObject* go) {
  if (!lua) return;
  struct Releaser {
    engine::LuaFunction& f;
    ~Releaser() { f.Release(); }
  } releaser{lua};
  lua.Call(go);
}

}  // namespace

// Clones of pooled objects keep their ResName tag only when the registry knows its field.
void ObjectPoolManager::Awake() { RegisterServicesTypes(); }

engine::Transform* ObjectPoolManager::PoolRootObject() {
  // root_ does not keep the object alive; if the root has been destroyed, the reference reads null
  // and a new root is made.
  if (engine::Transform* t = root_.get()) return t;
  engine::GameObject* go = engine::GameObject::Create("ObjectPool", transform());
  go->transform()->set_localScale(engine::Vector3(1, 1, 1));
  go->transform()->set_localPosition(engine::Vector3(0, 0, 0));
  root_ = go->transform();
  return go->transform();
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::CreatePool(const std::string& poolName, int initSize, int maxSize,
                                                              engine::GameObject* prefab) {
  return CreatePool2(poolName, initSize, maxSize, prefab, false);
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::CreatePool2(const std::string& poolName, int initSize, int maxSize,
                                                               engine::GameObject* prefab, bool isRecycle) {
  if (auto found = GetPool(poolName)) return found;
  auto pool = std::make_shared<GameObjectPool>(poolName, prefab, initSize, maxSize, PoolRootObject(), isRecycle);
  m_GameObjectPools[poolName] = pool;
  return pool;
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::GetPool(const std::string& poolName) const {
  auto it = m_GameObjectPools.find(poolName);
  return it == m_GameObjectPools.end() ? nullptr : it->second;
}

void ObjectPoolManager::LuaGetPool(const std::string& abName, const std::string& resName, int initSize, int maxSize,
                                   engine::LuaFunction lua, ObjectCallback callback) {
  GetFromBundle(abName, resName, initSize, maxSize, std::move(lua), std::move(callback), false);
}

void ObjectPoolManager::LuaGetPool2(const std::string& abName, const std::string& resName, int initSize, int maxSize,
                                    engine::LuaFunction lua, ObjectCallback callback) {
  GetFromBundle(abName, resName, initSize, maxSize, std::move(lua), std::move(callback), true);
}

void ObjectPoolManager::GetFromBundle(const std::string& abName, const std::string& resName, int initSize, int maxSize,
                                      engine::LuaFunction lua, ObjectCallback callback, bool inactive) {
  auto next = [inactive](GameObjectPool& pool) {
    return inactive ? pool.NextAvailableObject2() : pool.NextAvailableObject();
  };
  // When the pool exists, resName and both sizes are ignored and no bundle is loaded.
  if (auto pool = GetPool(abName)) {
    engine::GameObject* go = next(*pool);
    TagWith(go, abName);
    if (callback) callback(go);
    CallAndRelease(lua, go);
    return;
  }
  QvAssetbundleLoad* loader = QvAssetbundleLoad::Instance();
  if (!loader) return;
  // The lambda captures this function's parameters and locals by reference, so it is valid only if
  // the loader runs it before SyncLoadAb returns.
  loader->SyncLoadAb(abName, [&](const std::shared_ptr<engine::AssetBundle>& bundle) {
    std::shared_ptr<engine::GameObject> prefab = bundle->LoadAsset<engine::GameObject>(resName);
    if (!prefab) {
      engine::Log::Error("LuaGetPool: bundle " + abName + " has no template " + resName);
      QvAssetCacheMgr::UnloadAssets(abName);
      return;
    }
    // Has to come before the pool is built, because the constructor clones initSize objects from
    // the template straight away.
    if (inactive) prefab->SetActive(false);
    auto pool = std::make_shared<GameObjectPool>(abName, prefab.get(), initSize, maxSize, PoolRootObject(), false);
    m_GameObjectPools[abName] = pool;
    // The pool holds the template by now, so it can go on cloning after the bundle's assets are
    // given up.
    QvAssetCacheMgr::UnloadAssets(abName);
    engine::GameObject* go = next(*pool);
    if (callback) {
      TagWith(go, abName);
      callback(go);
    }
    // When the callback branch has already tagged the object, this TagWith finds the tag and adds
    // nothing.
    if (lua) {
      TagWith(go, abName);
      CallAndRelease(lua, go);
    }
  });
}

engine::GameObject* ObjectPoolManager::Get(const std::string& poolName) {
  auto pool = GetPool(poolName);
  if (!pool) {
    engine::Log::Error("Invalid pool name specified: " + poolName);
    return nullptr;
  }
  engine::GameObject* go = pool->NextAvailableObject();
  if (!go) engine::Log::Warning("No object available in pool. Consider setting fixedSize to false.: " + poolName);
  return go;
}

void ObjectPoolManager::Release(const std::string& poolName, engine::GameObject* go) {
  if (auto pool = GetPool(poolName)) return pool->ReturnObjectToPool(poolName, go);
  engine::Log::Warning("No pool available with name: " + poolName);
}

void ObjectPoolManager::RemovePool(const std::string& poolName) {
  auto pool = GetPool(poolName);
  if (!pool) return;
  // Erased first, so a lookup made while the objects are being destroyed cannot find this pool;
  // the local pointer keeps it alive until Release is done.
  m_GameObjectPools.erase(poolName);
  pool->Release();
}

void ObjectPoolManager::ReleaseFonts() {
  for (const std::string& name : arrStrs) {
    auto pool = GetPool(name);
    if (!pool) continue;
    auto& stack = pool->availableObjStack;
    // Walks from the top of the stack down: a stack of A, B, C with C on top is queued as C, B, A.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) releaseList.emplace_back(it->get());
    m_GameObjectPools.erase(name);
    // GameObjectPool::Release destroys whatever is still stacked. Emptying the stack first leaves
    // it only the template to drop, and the queued objects survive until UnLoad reaches them.
    stack.clear();
    pool->Release();
  }
  QvAssetCacheMgr::Instance().Clips.clear();
}

void ObjectPoolManager::UnLoadGo() {
  // Stopping a run midway leaves releaseList as it is. If 2 of 5 objects were destroyed, the new
  // run waits its second, spends a frame on each of the 2 dead entries, then destroys the other 3.
  if (unloadTask_ && !unloadTask_.done()) StopCoroutine(unloadTask_);
  unloadTask_ = StartCoroutine(UnLoad());
}

engine::Task ObjectPoolManager::UnLoad() {
  engine::WaitForSeconds second(1.0f);
  co_await second;
  ClientLog::Log("destroy cnt:" + std::to_string(releaseList.size()));
  if (releaseList.empty()) {
    releaseList.clear();
    co_return;
  }
  // The size is read again on each pass and entries are reached by index, because ReleaseFonts may
  // append to the list while the task is suspended; new entries are handled in the same run, and a
  // reallocation does no harm.
  for (size_t i = 0; i < releaseList.size(); ++i) {
    if (engine::Object* obj = releaseList[i].get()) engine::DestroyImmediate(obj);
    engine::NextFrame next;
    co_await next;
  }
  releaseList.clear();
}
