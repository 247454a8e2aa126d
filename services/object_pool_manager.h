// ObjectPoolManager: the named pools of scene objects (GameObjectPool), pools built straight from a
// bundle template, typed pools of plain objects, and the deferred destruction of released pool groups.
//
// Objects at rest live under PoolRootObject ("ObjectPool", a child of the manager's own object, made on
// first use). ReleaseFonts moves the objects of the eight pools of arrStrs to releaseList; UnLoadGo then
// destroys them one per frame, starting one second later, in one task at a time (a second UnLoadGo
// restarts it). Pool names of arrStrs that have no pool are passed over.
//
// Lifetime: a manager component on the manager host object, registered as "ObjectPoolManager".
// Main thread only.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/lua/lua_handle.h"
#include "services/game_object_pool.h"
#include "services/object_pool.h"
#include "shell/base/base.h"
#include "shell/base/type_name.h"

class ObjectPoolManager : public Manager {
 public:
  using ObjectCallback = std::function<void(engine::GameObject*)>;

  std::map<std::string, std::shared_ptr<void>> m_ObjectPools;  // ObjectPool<T> by TypeName<T>()
  std::map<std::string, std::shared_ptr<GameObjectPool>> m_GameObjectPools;
  static inline std::vector<engine::Ref<engine::Object>> releaseList;
  static const std::array<std::string, 8> arrStrs;

  engine::Transform* PoolRootObject();

  // The pool of that name when it exists (the other arguments are then ignored), else a new one.
  std::shared_ptr<GameObjectPool> CreatePool(const std::string& poolName, int initSize, int maxSize,
                                             engine::GameObject* prefab);
  std::shared_ptr<GameObjectPool> CreatePool2(const std::string& poolName, int initSize, int maxSize,
                                              engine::GameObject* prefab, bool isRecycle);
  std::shared_ptr<GameObjectPool> GetPool(const std::string& poolName) const;
  // One object of the pool `abName`, built from the template resName of the bundle abName when the pool
  // is new; callback first, then lua (called and released). LuaGetPool hands out an active object,
  // LuaGetPool2 an inactive one (and a pool it builds holds a deactivated template).
  void LuaGetPool(const std::string& abName, const std::string& resName, int initSize, int maxSize,
                  engine::LuaFunction lua, ObjectCallback callback);
  void LuaGetPool2(const std::string& abName, const std::string& resName, int initSize, int maxSize,
                   engine::LuaFunction lua, ObjectCallback callback);
  int Cnt() const { return static_cast<int>(m_GameObjectPools.size()); }
  engine::GameObject* Get(const std::string& poolName);
  bool isExist(const std::string& poolName) const { return m_GameObjectPools.count(poolName) != 0; }
  void Release(const std::string& poolName, engine::GameObject* go);
  void RemovePool(const std::string& poolName);
  void ReleaseFonts();
  void UnLoadGo();
  // The deferred destruction task UnLoadGo runs.
  engine::Task UnLoad();

  // Typed pools, one per element type, keyed by the type's name.
  template <class T>
  std::shared_ptr<ObjectPool<T>> CreatePool(typename ObjectPool<T>::Action actionOnGet,
                                            typename ObjectPool<T>::Action actionOnRelease) {
    auto pool = std::make_shared<ObjectPool<T>>(std::move(actionOnGet), std::move(actionOnRelease));
    m_ObjectPools[TypeName<T>()] = pool;
    return pool;
  }
  template <class T>
  std::shared_ptr<ObjectPool<T>> GetPool() const {
    auto it = m_ObjectPools.find(TypeName<T>());
    return it == m_ObjectPools.end() ? nullptr : std::static_pointer_cast<ObjectPool<T>>(it->second);
  }
  // None (T{}) without a pool.
  template <class T>
  T Get() {
    auto pool = GetPool<T>();
    return pool ? pool->Get() : T{};
  }
  template <class T>
  void Release(T element) {
    if (auto pool = GetPool<T>()) pool->Release(std::move(element));
  }

 protected:
  void Awake() override;

 private:
  void GetFromBundle(const std::string& abName, const std::string& resName, int initSize, int maxSize,
                     engine::LuaFunction lua, ObjectCallback callback, bool inactive);
  engine::Ref<engine::Transform> root_;
  engine::Coroutine unloadTask_;
};
