// Bindings of engine/core. Default arguments of the native API become overloads by argument count.
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/lua/bind/engine_lua.h"
#include "engine/lua/lua_class.h"

namespace engine {
namespace {

// Calls Destroy, not DestroyImmediate, which scripts reach under its own name.
void DestroyNow(Object* o) { Destroy(o); }
void DestroyLater(Object* o, float delay) { Destroy(o, delay); }
// Instantiate is split into five functions with fixed parameters, one for each form a script may
// call. The forms that leave something out rely on the native defaults.
GameObject* Clone(const GameObject* o) { return Instantiate(o); }
GameObject* CloneUnder(const GameObject* o, Transform* parent) { return Instantiate(o, parent); }
GameObject* CloneUnderStays(const GameObject* o, Transform* parent, bool stays) {
  return Instantiate(o, parent, stays);
}
// Takes three arguments, as CloneUnderStays does, so the count alone cannot tell the two apart.
// The types do: a Vector3 and a Quaternion here, a Transform and a bool there.
GameObject* ClonePlaced(const GameObject* o, Vector3 p, Quaternion q) { return Instantiate(o, p, q); }
GameObject* ClonePlacedUnder(const GameObject* o, Vector3 p, Quaternion q, Transform* parent) {
  return Instantiate(o, p, q, parent);
}
// Gives the id as a plain int and takes a const reference, so it also serves objects that are
// const on the native side.
int InstanceId(const Object& o) { return o.GetInstanceID(); }

void RegisterObject(LuaState& lua) {
  // The root of the bound classes: it names no base, and GameObject and Component build on it.
  // Destroy, DestroyImmediate, DontDestroyOnLoad and Instantiate are free functions in C++, and
  // scripts see them as statics of Object.
  LuaClass<Object>(lua, "Object")
      .Property<&Object::name, &Object::set_name>("name")
      .Method<&InstanceId>("GetInstanceID")
      .Static<&DestroyNow, &DestroyLater>("Destroy")
      .Static<&DestroyImmediate>("DestroyImmediate")
      .Static<&DontDestroyOnLoad>("DontDestroyOnLoad")
      .Static<&Clone, &CloneUnder, &CloneUnderStays, &ClonePlaced, &ClonePlacedUnder>("Instantiate");
}

// Objects come from the Create factory, so scripts get a static New in place of a bound
// constructor. The result is a raw pointer, which carries no share of ownership, unlike the
// shared_ptr used for assets.
GameObject* NewObject() { return GameObject::Create(); }
GameObject* NewNamed(std::string name) { return GameObject::Create(std::move(name)); }
// Scripts name a component type by text, since C++ template arguments do not exist in Lua. The
// result is typed as the base Component.
Component* AddByName(GameObject& go, std::string_view type) { return go.AddComponent(type); }
Component* GetByName(const GameObject& go, std::string_view type) { return go.GetComponent(type); }
// A message goes out with no argument or with one, and that argument crosses as text.
void Send(GameObject& go, std::string_view method) { go.SendMessage(method); }
void SendText(GameObject& go, std::string_view method, std::string_view text) { go.SendMessage(method, text); }
const std::string& GoTag(const GameObject& go) { return go.tag(); }
void SetGoTag(GameObject& go, std::string tag) { go.set_tag(std::move(tag)); }

void RegisterGameObject(LuaState& lua) {
  // Both active flags have getters only, and a script changes the state through SetActive. The
  // tag, by contrast, is written directly through SetGoTag.
  LuaClass<GameObject>(lua, "GameObject")
      .Base<Object>()
      .Static<&NewObject, &NewNamed>("New")
      .Static<&GameObject::Find>("Find")
      .Static<&GameObject::FindWithTag>("FindWithTag")
      .Static<&GameObject::FindGameObjectsWithTag>("FindGameObjectsWithTag")
      .Property<&GameObject::transform>("transform")
      .Property<&GoTag, &SetGoTag>("tag")
      .Property<&GameObject::layer, &GameObject::set_layer>("layer")
      .Property<&GameObject::activeSelf>("activeSelf")
      .Property<&GameObject::activeInHierarchy>("activeInHierarchy")
      .Method<&GameObject::SetActive>("SetActive")
      .Method<&GameObject::CompareTag>("CompareTag")
      .Method<&AddByName>("AddComponent")
      .Method<&GetByName>("GetComponent")
      .Method<&Send, &SendText>("SendMessage");
}

// A component may have no GameObject; the lookup then gives null instead of following a null
// pointer.
Component* CompGetByName(const Component& c, std::string_view type) {
  return c.gameObject() ? c.gameObject()->GetComponent(type) : nullptr;
}
// The same pair as Send and SendText, for scripts that hold a component rather than its
// GameObject.
void CompSend(const Component& c, std::string_view method) { c.SendMessage(method); }
void CompSendText(const Component& c, std::string_view method, std::string_view text) { c.SendMessage(method, text); }
const std::string& CompTag(const Component& c) { return c.tag(); }

void RegisterComponent(LuaState& lua) {
  // The tag has a getter only here; a script that wants to change it goes through gameObject,
  // where the property has a setter.
  LuaClass<Component>(lua, "Component")
      .Base<Object>()
      .Property<&Component::gameObject>("gameObject")
      .Property<&Component::transform>("transform")
      .Property<&CompTag>("tag")
      .Method<&Component::CompareTag>("CompareTag")
      .Method<&CompGetByName>("GetComponent")
      .Method<&CompSend, &CompSendText>("SendMessage");
  // CancelInvoke and IsInvoking are overloaded in C++, so each address needs a static_cast that
  // picks one signature; without it the template argument would be ambiguous. Scripts choose by
  // count: no argument picks the first form, a method name the second.
  LuaClass<Behaviour>(lua, "Behaviour")
      .Base<Component>()
      .Property<&Behaviour::enabled, &Behaviour::set_enabled>("enabled")
      .Property<&Behaviour::isActiveAndEnabled>("isActiveAndEnabled")
      .Method<&Behaviour::Invoke>("Invoke")
      .Method<&Behaviour::InvokeRepeating>("InvokeRepeating")
      .Method<static_cast<void (Behaviour::*)()>(&Behaviour::CancelInvoke),
              static_cast<void (Behaviour::*)(std::string_view)>(&Behaviour::CancelInvoke)>("CancelInvoke")
      .Method<static_cast<bool (Behaviour::*)() const>(&Behaviour::IsInvoking),
              static_cast<bool (Behaviour::*)(std::string_view) const>(&Behaviour::IsInvoking)>("IsInvoking")
      .Method<&Behaviour::StopAllCoroutines>("StopAllCoroutines");
}

// The short forms of the Transform methods. SetParent1 leaves the parameter after the parent at
// its native default.
void SetParent1(Transform& t, Transform* p) { t.SetParent(p); }
void Translate1(Transform& t, Vector3 d) { t.Translate(d); }
// Lets a script pass three numbers instead of building a Vector3: Translate(1, 0, 2) becomes a
// move by Vector3(1, 0, 2).
void TranslateXYZ(Transform& t, float x, float y, float z) { t.Translate(Vector3(x, y, z)); }
void Rotate1(Transform& t, Vector3 e) { t.Rotate(e); }
void RotateXYZ(Transform& t, float x, float y, float z) { t.Rotate(Vector3(x, y, z)); }
// Unlike Rotate1, which leaves the space at the native default, this form passes on the one the
// script chose.
void RotateIn(Transform& t, Vector3 e, Space s) { t.Rotate(e, s); }
void LookAt1(Transform& t, Vector3 target) { t.LookAt(target); }
// Reads the target's position once, at the call, so the transform does not follow a target that
// moves later. A null target leaves the rotation as it was.
void LookAtTransform(Transform& t, Transform* target) {
  if (target) t.LookAt(target->position());
}

// Adds to the registration that RegisterTransform has begun, hence the reference to its LuaClass
// object. Values derived from the hierarchy, such as lossyScale, root and childCount, have no
// setter; a script changes scale through localScale.
void RegisterTransformMembers(LuaClass<Transform>& c) {
  c.Property<&Transform::position, &Transform::set_position>("position")
      .Property<&Transform::localPosition, &Transform::set_localPosition>("localPosition")
      .Property<&Transform::rotation, &Transform::set_rotation>("rotation")
      .Property<&Transform::localRotation, &Transform::set_localRotation>("localRotation")
      .Property<&Transform::localScale, &Transform::set_localScale>("localScale")
      .Property<&Transform::eulerAngles, &Transform::set_eulerAngles>("eulerAngles")
      .Property<&Transform::localEulerAngles, &Transform::set_localEulerAngles>("localEulerAngles")
      .Property<&Transform::lossyScale>("lossyScale")
      .Property<&Transform::right>("right")
      .Property<&Transform::up>("up")
      .Property<&Transform::forward>("forward")
      .Property<&Transform::parent, &Transform::set_parent>("parent")
      .Property<&Transform::root>("root")
      .Property<&Transform::childCount>("childCount");
}

// The class object is a named variable because it is used in three steps: its base, then the
// properties in RegisterTransformMembers, then the methods.
void RegisterTransform(LuaState& lua) {
  LuaEnum(lua, "Space").Value("World", Space::World).Value("Self", Space::Self);
  LuaClass<Transform> c(lua, "Transform");
  c.Base<Component>();
  RegisterTransformMembers(c);
  // Rotate takes one, two or three arguments, so the count settles the form. LookAt has two forms
  // with one argument, LookAt1 and LookAtTransform, which only the type tells apart: a Vector3 or
  // a Transform.
  c.Method<&SetParent1, &Transform::SetParent>("SetParent")
      .Method<&Transform::GetChild>("GetChild")
      .Method<&Transform::Find>("Find")
      .Method<&Translate1, &Transform::Translate, &TranslateXYZ>("Translate")
      .Method<&Rotate1, &RotateIn, &RotateXYZ>("Rotate")
      .Method<&LookAt1, &LookAtTransform, &Transform::LookAt>("LookAt")
      .Method<&Transform::SetPositionAndRotation>("SetPositionAndRotation")
      .Method<&Transform::TransformPoint>("TransformPoint")
      .Method<&Transform::InverseTransformPoint>("InverseTransformPoint")
      .Method<&Transform::TransformVector>("TransformVector")
      .Method<&Transform::InverseTransformVector>("InverseTransformVector")
      .Method<&Transform::TransformDirection>("TransformDirection")
      .Method<&Transform::InverseTransformDirection>("InverseTransformDirection")
      .Method<&Transform::DetachChildren>("DetachChildren")
      .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
      .Method<&Transform::SetSiblingIndex>("SetSiblingIndex")
      .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
      .Method<&Transform::SetAsLastSibling>("SetAsLastSibling")
      .Method<&Transform::IsChildOf>("IsChildOf");
}

// All members are static, so scripts read Time.deltaTime without an object. Only timeScale,
// fixedDeltaTime and maximumDeltaTime have setters; the other values are for reading.
void RegisterTime(LuaState& lua) {
  LuaClass<Time>(lua, "Time")
      .StaticProperty<&Time::time>("time")
      .StaticProperty<&Time::deltaTime>("deltaTime")
      .StaticProperty<&Time::unscaledTime>("unscaledTime")
      .StaticProperty<&Time::unscaledDeltaTime>("unscaledDeltaTime")
      .StaticProperty<&Time::realtimeSinceStartup>("realtimeSinceStartup")
      .StaticProperty<&Time::frameCount>("frameCount")
      .StaticProperty<&Time::timeScale, &Time::set_timeScale>("timeScale")
      .StaticProperty<&Time::fixedDeltaTime, &Time::set_fixedDeltaTime>("fixedDeltaTime")
      .StaticProperty<&Time::fixedTime>("fixedTime")
      .StaticProperty<&Time::maximumDeltaTime, &Time::set_maximumDeltaTime>("maximumDeltaTime")
      .StaticProperty<&Time::timeSinceLevelLoad>("timeSinceLevelLoad");
}

}  // namespace

// The order puts each base ahead of the classes built on it: Object before GameObject and
// Component, Component before Behaviour and Transform. The asset and audio bindings name Object
// and Behaviour as bases too. Time has no base, so its place is free.
void RegisterCoreBindings(LuaState& lua) {
  RegisterObject(lua);
  RegisterGameObject(lua);
  RegisterComponent(lua);
  RegisterTransform(lua);
  RegisterTime(lua);
}

}  // namespace engine
