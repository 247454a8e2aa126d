// GameObjectPool: one named pool of clones of one template object.
//
// Objects at rest are inactive children of poolRoot, the most recently returned on top of
// availableObjStack. Asked while empty, the pool clones a new object (at the scene root) and so grows
// without limit; maxSize is recorded only. Objects handed out belong to the caller until given back; one
// destroyed meanwhile is handed out as none. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"

class GameObjectPool {
 public:
  // Clones initCount objects into the pool (none below 1); needRecycle tags them with ResName. A template
  // root is held for the pool's life, so unused-asset collection leaves it while the pool can grow.
  GameObjectPool(std::string poolName, engine::GameObject* poolObjectPrefab, int initCount, int maxSize,
                 engine::Transform* pool, bool needRecycle);

  int maxSize = 0;
  int poolSize = 0;
  std::string poolName;
  engine::Ref<engine::Transform> poolRoot;
  engine::Ref<engine::GameObject> poolObjectPrefab;
  std::vector<engine::Ref<engine::GameObject>> availableObjStack;  // back is the top

  // The top object (or a new clone), activated.
  engine::GameObject* NextAvailableObject();
  // The same, deactivated.
  engine::GameObject* NextAvailableObject2();
  // Takes `po` back when `pool` is this pool's name; otherwise logs and leaves it alone.
  void ReturnObjectToPool(const std::string& pool, engine::GameObject* po);
  // Objects handed out and not given back (one destroyed meanwhile still counts): what tools show as used.
  int usedCount() const { return used_; }
  // Destroys the objects at rest (end of frame) and drops the template.
  void Release();

  void AddObjectToPool(engine::GameObject* go, bool needRecycle);
  // A clone of the template at the scene root; none once the template is gone.
  engine::GameObject* NewObjectInstance();

 private:
  void Fill(int initCount, bool needRecycle);
  engine::GameObject* Pop();

  std::shared_ptr<engine::GameObject> prefabKeep_;  // none when the prefab is a scene object
  int used_ = 0;
};
