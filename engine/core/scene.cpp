/*
 * Replaces, tears down and copies object trees, keeping its scenes, queues and callbacks in the
 * one World that W() returns. LoadScene and Destroy mostly just record a request there;
 * RunPendingSceneLoad and RunDeferredDestroy later act on it, so running code does not lose its
 * objects midway. Instantiate has three phases whose order matters: CloneObjects builds a detached
 * tree and notes which clone stands for which original, CopyFields fills the components and
 * redirects references through those notes, and SetParent then puts the finished tree in place.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

using detail::Lifecycle;
using detail::W;

Scene& SceneManager::GetActiveScene() { return W().active; }
Scene& SceneManager::DontDestroyOnLoadScene() { return W().ddol; }

void SceneManager::RegisterScene(std::string name, Builder build) { W().scenes[std::move(name)] = std::move(build); }

void SceneManager::SetSceneProvider(std::function<Builder(const std::string&)> provider) {
  W().provider = std::move(provider);
}

// Only one request is held: a second call before RunPendingSceneLoad replaces the first name.
void SceneManager::LoadScene(std::string name) {
  W().pendingScene = std::move(name);
  W().hasPendingScene = true;
}

namespace {
// Works on a copy of the root list held through Refs, because destroying one root may change the
// scene's list or take another root with it; the check skips those already gone.
void DestroyRoots(Scene& s) {
  auto roots = s.GetRootGameObjects();
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs)
    if (r) DestroyImmediate(r.get());
}
}  // namespace

bool SceneManager::LoadSceneNow(const std::string& name) {
  // A copy of the builder, so code run during the load may call RegisterScene for the same name
  // without replacing the function being executed.
  Builder build;
  if (auto it = W().scenes.find(name); it != W().scenes.end()) build = it->second;
  if (!build && W().provider) build = W().provider(name);
  // Must stay ahead of DestroyRoots, which cannot be undone.
  if (!build) {
    Log::Error("Scene '" + name +
               "' couldn't be loaded because it has not been added to the build settings or the AssetBundle has "
               "not been loaded.");
    return false;
  }
  Scene& s = W().active;
  DestroyRoots(s);
  // Name and load time are set before the builder runs, so objects created by it already see the
  // new values.
  s.name_ = name;
  detail::TimeStateRef().levelLoadTime = detail::TimeStateRef().time;
  detail::Guard([&] { build(s); });
  // Iterates a copy, so a callback may add or remove subscriptions. One removed during this loop
  // is still called this time.
  auto callbacks = W().sceneLoaded;
  for (auto& entry : callbacks) detail::Guard([&] { entry.second(s); });
  return true;
}

int SceneManager::AddSceneLoaded(std::function<void(Scene&)> cb) {
  int id = W().nextCallbackId++;
  W().sceneLoaded.emplace_back(id, std::move(cb));
  return id;
}

void SceneManager::RemoveSceneLoaded(int id) {
  std::erase_if(W().sceneLoaded, [id](auto& p) { return p.first == id; });
}

void SceneManager::DestroyAll() {
  DestroyRoots(W().ddol);
  DestroyRoots(W().active);
  // Cleared after both scenes are destroyed, since teardown callbacks may still queue destroys,
  // invokes or a scene load.
  detail::World& w = W();
  w.active.name_.clear();
  w.pendingDestroy.clear();
  w.pendingStart.clear();
  w.invokes.clear();
  w.frame.Clear();
  w.hasPendingScene = false;
  w.pendingScene.clear();
  w.scenes.clear();
  w.provider = nullptr;
  w.sceneLoaded.clear();
}

void Destroy(Object* obj, float delay) {
  if (!IsAlive(obj)) return;
  // For anything but a GameObject or Component the delay is ignored.
  if (!dynamic_cast<GameObject*>(obj) && !dynamic_cast<Component*>(obj)) {
    DestroyImmediate(obj);
    return;
  }
  // A negative delay counts as zero. At time 10 with delay 2.5 the entry falls due at 12.5.
  // Repeated calls add more entries, which RunDeferredDestroy drops once the object is gone.
  W().pendingDestroy.push_back({Ref<Object>(obj), Time::timeAsDouble() + std::max(0.0f, delay)});
}

void DestroyImmediate(Object* obj) {
  if (!IsAlive(obj)) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    Lifecycle::DestroyObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(obj)) {
    Lifecycle::DestroyComponentNow(c);
  } else {
    obj->MarkDestroyed();
  }
}

void DontDestroyOnLoad(Object* obj) {
  if (!IsAlive(obj)) return;
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  if (!go) return;
  // Nested objects get the warning; a root that is not in the active scene, such as one already
  // kept, returns silently.
  if (go->transform()->parent() || go->scene() != &W().active) {
    if (go->transform()->parent())
      Log::Warning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
    return;
  }
  // The two root lists and the object's scene pointer have to change together, or a later load
  // would still find the object among the active roots.
  std::erase(Lifecycle::Roots(W().active), go);
  Lifecycle::Roots(W().ddol).push_back(go);
  Lifecycle::SetScene(go, &W().ddol);
}

namespace detail {

// Due entries are collected first and destroyed afterwards, because OnDestroy code may call
// Destroy and grow the list being filtered. Such new entries wait for the next call.
void RunDeferredDestroy() {
  double now = Time::timeAsDouble();
  auto& list = W().pendingDestroy;
  std::vector<Ref<Object>> due;
  std::erase_if(list, [&](const World::Doomed& d) {
    if (!d.obj) return true;
    // The tolerance absorbs rounding: an entry due at 12.5 is taken when now is 12.4999995.
    if (d.at > now + 1e-6) return false;
    due.push_back(d.obj);
    return true;
  });
  for (auto& r : due)
    if (r) DestroyImmediate(r.get());
}

void RunPendingSceneLoad() {
  if (!W().hasPendingScene) return;
  // The request is cleared before loading, so a LoadScene made by the builder or a callback
  // survives as the next request.
  W().hasPendingScene = false;
  std::string name = std::move(W().pendingScene);
  SceneManager::LoadSceneNow(name);
}

}  // namespace detail

// ---- Instantiate ----

namespace {

using CloneMap = std::map<const Object*, Object*>;

GameObject* CloneObjects(const GameObject* src, Transform* parent, CloneMap& map,
                         std::vector<std::pair<const Component*, Component*>>& pairs);

// Creates an empty component of the same dynamic type; its fields are filled later by CopyFields.
Component* CloneComponent(const Component* c, GameObject* dst) {
  const TypeInfo* t = TypeRegistry::OfObject(*c);
  if (!t || !t->createComponent) {
    Log::Warning(std::string("Instantiate: component type ") + (t ? t->fullName : typeid(*c).name()) +
                 " is not registered for copying; left out of the clone of " + c->name());
    return nullptr;
  }
  return dst->AddComponent(t->createComponent());
}

GameObject* CloneObjects(const GameObject* src, Transform* parent, CloneMap& map,
                         std::vector<std::pair<const Component*, Component*>>& pairs) {
  // Built as a template tree (no lifecycle) and brought to life once complete.
  GameObject* dst = parent ? GameObject::Create(src->name(), parent) : Lifecycle::NewDetached(src->name());
  dst->set_tag(src->tag());
  dst->set_layer(src->layer());
  if (!src->activeSelf()) dst->SetActive(false);
  map[src] = dst;
  const auto& comps = src->components();
  // Slot 0 is the transform. A type derived from Transform has to be added explicitly, as the new
  // object starts with a plain one.
  const Component& first = *comps[0];
  if (typeid(first) != typeid(Transform)) {
    if (Component* nt = CloneComponent(comps[0].get(), dst)) pairs.emplace_back(comps[0].get(), nt);
  }
  // Asks dst for its transform instead of using the new component, so the mapping exists even if
  // that type could not be created.
  map[comps[0].get()] = dst->transform();
  dst->transform()->set_localPosition(src->transform()->localPosition());
  dst->transform()->set_localRotation(src->transform()->localRotation());
  dst->transform()->set_localScale(src->transform()->localScale());
  for (size_t i = 1; i < comps.size(); ++i) {
    Component* nc = CloneComponent(comps[i].get(), dst);
    if (!nc) continue;
    map[comps[i].get()] = nc;
    pairs.emplace_back(comps[i].get(), nc);
  }
  for (Transform* ch : src->transform()->children()) CloneObjects(ch->gameObject(), dst->transform(), map, pairs);
  return dst;
}

// Edits the value in place, descending into lists and dictionary values but not keys. References
// without a map entry, such as those to objects outside the tree, stay as they are.
void Remap(Value& v, const CloneMap& map) {
  if (v.is<ObjectRefValue>()) {
    auto it = map.find(v.as<ObjectRefValue>().ref.get());
    if (it != map.end()) v = ObjectRefValue{Ref<Object>(it->second), nullptr};
  } else if (v.is<std::shared_ptr<ValueList>>()) {
    for (Value& e : v.list().items) Remap(e, map);
  } else if (v.is<std::shared_ptr<ValueDict>>()) {
    for (auto& [k, x] : v.dict().entries) Remap(x, map);
  }
}

// Data objects held by shared_ptr are copied, not shared: a clone owns its own state, as with
// by-value fields.
Value DeepCopy(const Value& v) {
  if (v.is<ObjectValue>()) {
    const ObjectValue& o = v.as<ObjectValue>();
    ObjectValue copy = o.type ? o.type->CreateObject() : ObjectValue{};
    // Without a way to create the type, the original value is returned and stays shared.
    if (!copy.ptr) return v;
    for (const FieldInfo& f : o.type->fields())
      if (!f.isStatic) f.set(copy.ptr.get(), DeepCopy(f.get(o.ptr.get())));
    return copy;
  }
  if (v.is<std::shared_ptr<ValueList>>()) {
    auto l = MakeList(v.list().element);
    for (const Value& e : v.list().items) l->items.push_back(DeepCopy(e));
    return l;
  }
  if (v.is<std::shared_ptr<ValueDict>>()) {
    auto d = MakeDict(v.dict().key, v.dict().value);
    for (const auto& [k, x] : v.dict().entries) d->entries.emplace_back(k, DeepCopy(x));
    return d;
  }
  return v;
}

void CopyFields(const Component* src, Component* dst, const CloneMap& map) {
  const TypeInfo* t = TypeRegistry::OfObject(*src);
  if (!t) return;
  // Casting to void pointer gives the start of the complete object, which may differ from the
  // Component address under multiple inheritance.
  const void* s = dynamic_cast<const void*>(src);
  void* d = dynamic_cast<void*>(dst);
  for (const FieldInfo& f : t->fields()) {
    if (f.isStatic) continue;
    try {
      // Copy before Remap: Remap writes into lists and dictionaries, and would otherwise redirect
      // the original's own references.
      Value v = DeepCopy(f.get(s));
      Remap(v, map);
      f.set(d, v);
    } catch (const std::exception& e) {
      Log::Error("Instantiate: field " + f.name + " of " + t->fullName + ": " + e.what());
    }
  }
}

}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!IsAlive(original)) {
    Log::Error("The Object you want to instantiate is null.");
    return nullptr;
  }
  CloneMap map;
  std::vector<std::pair<const Component*, Component*>> pairs;
  GameObject* root = CloneObjects(original, nullptr, map, pairs);
  root->set_name(original->name() + "(Clone)");
  // Needs the whole tree cloned first, since a field may refer to an object that comes later in
  // it.
  for (auto& [s, d] : pairs) CopyFields(s, d, map);
  root->transform()->SetParent(parent, false);
  // Applied after SetParent because the world placement depends on the parent. Scale keeps its
  // local value.
  if (worldPositionStays) {
    root->transform()->SetPositionAndRotation(original->transform()->position(), original->transform()->rotation());
  }
  return root;
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
  GameObject* go = Instantiate(original, parent, false);
  if (go) go->transform()->SetPositionAndRotation(position, rotation);
  return go;
}

namespace {
void Collect(GameObject* go, bool includeInactive, std::vector<GameObject*>& out) {
  // An inactive object cuts off its whole subtree, whose members cannot be active in the hierarchy
  // either.
  if (!includeInactive && !go->activeInHierarchy()) return;
  out.push_back(go);
  for (Transform* ch : go->transform()->children()) Collect(ch->gameObject(), includeInactive, out);
}
}  // namespace

std::vector<GameObject*> AllSceneObjects(bool includeInactive) {
  std::vector<GameObject*> out;
  for (GameObject* r : W().active.GetRootGameObjects()) Collect(r, includeInactive, out);
  for (GameObject* r : W().ddol.GetRootGameObjects()) Collect(r, includeInactive, out);
  return out;
}

void SendMessage(std::string_view objectName, std::string_view method, std::string_view text) {
  GameObject* go = GameObject::Find(objectName);
  if (!go) {
    Log::Error("SendMessage: object " + std::string(objectName) + " not found!");
    return;
  }
  go->SendMessage(method, text);
}

}  // namespace engine
