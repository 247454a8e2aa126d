// Scene: the roots of the live object trees, scene loading, and the object-level operations
// (Destroy, Instantiate, DontDestroyOnLoad, lookups by type, SendMessage by object name).
//
// Two scenes are live: the active one (replaced by LoadScene) and "DontDestroyOnLoad", which keeps the
// roots marked by DontDestroyOnLoad across loads. A scene owns its root objects.
// Main thread only. DestroyAll() empties both scenes (the Player does this at shutdown; tests may too).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace engine {

class Scene {
 public:
  const std::string& name() const { return name_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }

 private:
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  friend struct detail::Lifecycle;
  std::string name_;
  std::vector<GameObject*> roots_;
};

class SceneManager {
 public:
  // Fills the (already emptied) active scene; objects it creates with GameObject::Create land there.
  using Builder = std::function<void(Scene&)>;

  static Scene& GetActiveScene();
  static Scene& DontDestroyOnLoadScene();
  static void RegisterScene(std::string name, Builder build);
  // Asked for names no builder was registered for; returns an empty Builder when it does not know the name.
  static void SetSceneProvider(std::function<Builder(const std::string& name)> provider);
  // Replaces the active scene at step 8 of the current frame: every root of the old scene is destroyed
  // (OnDisable, OnDestroy), then the new one is built. An unknown name logs an error and keeps the scene.
  static void LoadScene(std::string name);
  // The same, at once. False (error logged) for an unknown name.
  static bool LoadSceneNow(const std::string& name);
  // Called after each load with the new scene. Returns an id for RemoveSceneLoaded.
  static int AddSceneLoaded(std::function<void(Scene&)> cb);
  static void RemoveSceneLoaded(int id);
  // Destroys every object of both scenes at once and forgets registered scenes (shutdown, tests).
  static void DestroyAll();
};

// Destroys a GameObject (with its subtree) or a component at step 8 of this frame, or `delay` seconds of
// game time later. Calling it again is harmless. Other objects (assets) are marked destroyed at once.
void Destroy(Object* obj, float delay = 0);
// Destroys at once: OnDisable (for enabled active behaviours) then OnDestroy (for awoken ones), parents
// first. The Transform cannot be destroyed alone (error logged).
void DestroyImmediate(Object* obj);
// Keeps a root object across LoadScene. Only roots: others log a warning and stay.
void DontDestroyOnLoad(Object* obj);

// Clones `original` (a live object or a template) with its subtree and components under `parent`
// (a root of the active scene when null). Registered fields are copied (data objects held by shared_ptr
// are copied too, not shared); references to objects inside the cloned tree point to their clones;
// components of unregistered types are left out with a warning. The clone is named original + "(Clone)". Awake/OnEnable
// run for the whole clone after every component is copied. worldPositionStays: place the clone at the original's world
// placement rather than keeping its local values.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
// Clones the component's object; returns the clone's component at the same place.
template <class T>
T* Instantiate(const T* component, Transform* parent = nullptr) {
  if (!component || !component->gameObject()) return nullptr;
  const GameObject* src = component->gameObject();
  GameObject* copy = Instantiate(src, parent);
  if (!copy) return nullptr;
  const auto& a = src->components();
  for (size_t i = 0; i < a.size() && i < copy->components().size(); ++i)
    if (a[i].get() == component) return dynamic_cast<T*>(copy->components()[i].get());
  return nullptr;
}

// Every live object (active in hierarchy unless includeInactive), in scene order, depth first.
std::vector<GameObject*> AllSceneObjects(bool includeInactive = false);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  for (GameObject* go : AllSceneObjects(includeInactive))
    if (auto* c = go->GetComponent<T>()) return c;
  return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (GameObject* go : AllSceneObjects(includeInactive))
    for (T* c : go->GetComponents<T>()) out.push_back(c);
  return out;
}

// The platform SDK's callback path: finds the active object `objectName` and sends it `method(text)`.
// Logs "SendMessage: object <name> not found!" when there is no such object.
void SendMessage(std::string_view objectName, std::string_view method, std::string_view text);

}  // namespace engine
