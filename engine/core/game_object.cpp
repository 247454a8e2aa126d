/*
 * Builds the nodes of the scene tree, tears them down and answers queries on them. Parent and
 * child links live in the Transforms, and only a root carries a scene pointer, so questions about
 * scene, template or activity climb to the root. Adding a component or flipping the active flag
 * ends in Lifecycle, which runs the callbacks. Lookups by name or tag scan the scene objects,
 * while component type names are resolved through TypeRegistry.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace engine {

using detail::Lifecycle;
using detail::W;

// Puts the Transform in slot 0, the slot AddComponent later overwrites when a derived transform
// replaces it. The object has neither parent nor scene yet; Create or CreateTemplate settles that.
GameObject::GameObject(std::string name) : Object(std::move(name)) {
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Children first, then components in reverse so the Transform goes last.
  for (Transform* ch : transform_->children_) {
    // Cut the link first, so that the dying child no longer points at a parent that is itself half
    // destroyed.
    ch->parent_ = nullptr;
    delete ch->gameObject();
  }
  transform_->children_.clear();
  MarkDestroyed();
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  auto* go = new GameObject(std::move(name));
  if (parent) {
    // A child gets no scene_ of its own: scene() finds it through the root.
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
    Lifecycle::NotifyChildrenChanged(parent);
  } else {
    Scene& s = SceneManager::GetActiveScene();
    go->scene_ = &s;
    s.roots_.push_back(go);
  }
  return go;
}

std::shared_ptr<GameObject> GameObject::CreateTemplate(std::string name) {
  auto* go = new GameObject(std::move(name));
  // The deleter goes through a Ref, so releasing the owner does nothing if the tree was already
  // destroyed some other way.
  auto owner = std::shared_ptr<GameObject>(go, [ref = Ref<GameObject>(go)](GameObject*) {
    if (ref) DestroyImmediate(ref.get());
  });
  // owner_ is a weak_ptr; a shared one would make the template keep itself alive.
  go->owner_ = owner;
  return owner;
}

namespace {
const GameObject* RootOf(const GameObject* go) {
  const Transform* t = go->transform();
  while (t->parent()) t = t->parent();
  return t->gameObject();
}
}  // namespace

bool GameObject::activeInHierarchy() const {
  const Transform* t = transform_;
  for (;;) {
    const GameObject* g = t->gameObject();
    if (!g->activeSelf_) return false;
    // Reaching the root means that every flag on the way was set; a template still fails here
    // because its root has no scene.
    if (!t->parent()) return g->scene_ != nullptr;
    t = t->parent();
  }
}

bool GameObject::isTemplate() const { return RootOf(this)->scene_ == nullptr; }

Scene* GameObject::scene() const { return RootOf(this)->scene_; }

void GameObject::set_layer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("A game object can only be in one layer. The layer needs to be in the range [0...31]");
    return;
  }
  layer_ = layer;
  // Counts accepted calls, even when the layer stays the same.
  ++layerVersion_;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  // Must be read before the flag changes: HierarchyChanged compares it with the new state. Under
  // an inactive parent both are false, so no callbacks run.
  bool was = activeInHierarchy();
  activeSelf_ = on;
  if (!destroying_) Lifecycle::HierarchyChanged(this, was);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
  if (!c) return nullptr;
  if (destroying_) {
    Log::Error("AddComponent on a game object that is being destroyed: " + name());
    return nullptr;
  }
  if (auto* nt = dynamic_cast<Transform*>(c.get())) {
    // The exact type is compared, so only a plain Transform can be replaced. On refusal `c` still
    // owns the new component and frees it on return.
    if (typeid(*transform_) != typeid(Transform)) {
      Log::Error("Can't add a transform to " + name() + ": it already has one");
      return nullptr;
    }
    // A derived transform takes the plain one's place, placement and tree links.
    nt->CopyPlacementFrom(*transform_);
    nt->gameObject_ = this;
    nt->parent_ = transform_->parent_;
    nt->children_ = std::move(transform_->children_);
    for (Transform* ch : nt->children_) ch->parent_ = nt;
    // Replacing in place keeps this object's position among its siblings.
    if (Transform* p = nt->parent_) std::replace(p->children_.begin(), p->children_.end(), transform_, nt);
    transform_ = nt;
    // Frees the old Transform, so its placement, children and parent link must have been moved
    // over by now.
    components_[0] = std::move(c);
    return nt;
  }
  // Attach stores the pointer in components_ before it runs Awake, so ownership passes on at once.
  Component* raw = c.release();
  Lifecycle::Attach(this, raw);
  return raw;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  if (!type.createComponent) {
    Log::Error("AddComponent: " + type.fullName + " is not a component type that can be created");
    return nullptr;
  }
  return AddComponent(type.createComponent());
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const TypeInfo* t = TypeRegistry::FindAny(typeName);
  if (!t) {
    Log::Error("AddComponent: unknown component type " + std::string(typeName));
    return nullptr;
  }
  return AddComponent(*t);
}

Component* GameObject::GetComponent(std::string_view typeName) const {
  const TypeInfo* want = TypeRegistry::FindAny(typeName);
  if (!want) return nullptr;
  for (auto& c : components_) {
    const TypeInfo* t = TypeRegistry::OfObject(*c);
    // IsA also accepts derived types, so asking for a base type returns the first attached
    // component that derives from it.
    if (t && t->IsA(want)) return c.get();
  }
  return nullptr;
}

namespace {
// Splits off the first name and leaves the remainder to Transform::Find: "/UI/Panel" gives first
// "UI" and rest "Panel". Without the leading slash, any object from AllSceneObjects with the first
// name can be the start; with it, only roots can.
GameObject* FindPath(std::string_view path) {
  bool anchored = !path.empty() && path.front() == '/';
  if (anchored) path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  auto scenes = {&SceneManager::GetActiveScene(), &SceneManager::DontDestroyOnLoadScene()};
  // An anchored path gets an empty list here and is resolved by the loop over scene roots below.
  for (GameObject* go : anchored ? std::vector<GameObject*>{} : AllSceneObjects(false)) {
    if (go->name() != first) continue;
    Transform* t = rest.empty() ? go->transform() : go->transform()->Find(rest);
    // An inactive match does not end the search; a later object of the same name may still lead to
    // an active one.
    if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  for (Scene* s : scenes)
    for (GameObject* root : s->GetRootGameObjects()) {
      if (!anchored || root->name() != first || !root->activeInHierarchy()) continue;
      Transform* t = rest.empty() ? root->transform() : root->transform()->Find(rest);
      if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
  return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
  if (nameOrPath.find('/') != std::string_view::npos) return FindPath(nameOrPath);
  for (GameObject* go : AllSceneObjects(false))
    if (go->name() == nameOrPath) return go;
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (GameObject* go : AllSceneObjects(false))
    if (go->tag_ == tag) return go;
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* go : AllSceneObjects(false))
    if (go->tag_ == tag) out.push_back(go);
  return out;
}

void GameObject::SendMessage(std::string_view method, std::string_view text) {
  bool received = false;
  // Refs rather than pointers, because a called method may destroy components that come later in
  // the list.
  std::vector<Ref<Component>> refs;
  for (auto& c : components_) refs.emplace_back(c.get());
  for (auto& r : refs) {
    Component* c = r.get();
    if (!c) continue;
    const TypeInfo* t = TypeRegistry::OfObject(*c);
    const MethodInfo* m = t ? t->FindMethod(method) : nullptr;
    if (!m) continue;
    received = true;
    // Yields the address of the complete object, whatever base `c` points to, since the registered
    // method receives an untyped pointer.
    void* self = dynamic_cast<void*>(c);
    if (m->returnsTask) {
      // A method that returns a task is only started here; the behaviour is passed along as the
      // task's owner.
      if (auto* b = dynamic_cast<Behaviour*>(c)) detail::StartOwnedTask(b, m->start(self, text), std::string(method));
    } else {
      m->call(self, text);
    }
  }
  if (!received) Log::Error("SendMessage " + std::string(method) + " has no receiver!");
}

}  // namespace engine
