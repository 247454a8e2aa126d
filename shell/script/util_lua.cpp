/*
 * Publishes the native Util helpers to scripts as static members of one class. Most entries bind a
 * Util function directly; the local wrappers adapt the rest, turning Lua values into UtilValue,
 * accepting either a GameObject or a Transform, or passing a call on to the script host. The
 * object lookups answer null for a missing object instead of failing.
 */
#include <stdexcept>

#include "data/util.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_class.h"
#include "engine/ui/widgets.h"
#include "shell/script/lua_manager.h"
#include "shell/script/script_lua.h"

namespace {

// Nil becomes the empty alternative, so Util decides what a missing value converts to. Tables,
// functions and other kinds throw, with op naming the called function in the message.
UtilValue ToUtil(const engine::LuaValue& v, const char* op) {
  if (v.is_nil()) return std::monostate{};
  if (v.is_bool()) return v.AsBool();
  if (v.is_number()) return v.AsNumber();
  if (v.is_string()) return v.AsString();
  throw std::runtime_error(std::string("Util.") + op + ": the value is not a number or text");
}
int32_t Int(const engine::LuaValue& v) { return Util::Int(ToUtil(v, "Int")); }
int64_t Long(const engine::LuaValue& v) { return Util::Long(ToUtil(v, "Long")); }
float Float(const engine::LuaValue& v) { return Util::Float(ToUtil(v, "Float")); }

// Lets a failed Find pass through as null, so the lookups below can be chained without checks in
// between.
engine::GameObject* Found(engine::Transform* t) { return t ? t->gameObject() : nullptr; }
// The path is resolved from t itself; a null t or a path without a match gives null.
engine::GameObject* ChildOf(engine::Transform* t, std::string_view path) { return t ? Found(t->Find(path)) : nullptr; }
engine::GameObject* ChildOfObject(engine::GameObject* go, std::string_view path) {
  return go ? ChildOf(go->transform(), path) : nullptr;
}
// Starts the search at the parent, so a path such as "Title" names a sibling of t. A transform
// without a parent gives null.
engine::GameObject* PeerOf(engine::Transform* t, std::string_view path) {
  return t ? ChildOf(t->parent(), path) : nullptr;
}
engine::GameObject* PeerOfObject(engine::GameObject* go, std::string_view path) {
  return go ? PeerOf(go->transform(), path) : nullptr;
}
// Destroys the objects of the direct children and leaves t itself in place. A null t is ignored.
void ClearChild(engine::Transform* t) {
  if (!t) return;
  // Counts down from the last child, so the indices still to be visited stay valid even if a
  // destroyed child leaves the list at once.
  for (int i = t->childCount() - 1; i >= 0; --i) engine::Destroy(t->GetChild(i)->gameObject());
}

// Goes straight to the script host rather than through the caller installed with
// Util::SetScriptCaller. The result is none when the host or the function is missing.
ScriptResults CallMethod(std::string_view module, std::string_view func) { return CallScriptMethod(module, func); }
ScriptResults CallMethodWith(std::string_view module, std::string_view func, std::vector<engine::LuaValue> args) {
  return CallScriptMethod(module, func, args);
}

std::string DataPath() { return Util::DataPath(); }
std::string AppContentPath() { return Util::AppContentPath(); }
std::string GetRelativePath() { return Util::GetRelativePath(); }
std::string Platform() { return Util::platform(); }
using RandomInt = int (*)(int, int);
using RandomFloat = float (*)(float, float);

}  // namespace

// Names bound to two functions are overloads: Child and Peer take a GameObject or a Transform,
// CallMethod comes with or without arguments. Random needs the casts because the address of an
// overloaded function is ambiguous until its type is fixed.
void RegisterUtilLua(engine::LuaState& lua) {
  engine::LuaClass<Util>(lua, "Util")
      .StaticProperty<&Util::luaPaths>("luaPaths")
      .StaticProperty<&Util::start>("start")
      .Static<&Int>("Int")
      .Static<&Long>("Long")
      .Static<&Float>("Float")
      .Static<&Util::Uid>("Uid")
      .Static<&Util::GetTime>("GetTime")
      .Static<&Util::GetKey>("GetKey")
      .Static<&Util::GetString>("GetString")
      .Static<&Util::SetString>("SetString")
      .Static<&Util::RemoveData>("RemoveData")
      .Static<&ChildOfObject, &ChildOf>("Child")
      .Static<&PeerOfObject, &PeerOf>("Peer")
      .Static<&Util::md5>("md5")
      .Static<&Util::md5file>("md5file")
      .Static<&Util::Base64>("Base64")
      .Static<&ClearChild>("ClearChild")
      .Static<&Util::AddButtonComponent>("AddButtonComponent")
      .Static<static_cast<RandomInt>(&Util::Random), static_cast<RandomFloat>(&Util::Random)>("Random")
      .Static<&Util::GetFileText>("GetFileText")
      .StaticProperty<&Util::NetAvailable>("NetAvailable")
      .StaticProperty<&Util::IsWifi>("IsWifi")
      .Static<&Util::Now>("Now")
      .Static<&Util::RealtimeSinceStartup>("RealtimeSinceStartup")
      .Static<&Util::SysNow>("SysNow")
      .Static<&Util::Log>("Log")
      .Static<&Util::LogWarning>("LogWarning")
      .Static<&Util::LogError>("LogError")
      .Static<&Util::CheckRuntimeFile>("CheckRuntimeFile")
      .Static<&Platform>("platform")
      .Static<&Util::deviceID>("deviceID")
      .Static<&Util::lenOfFile>("lenOfFile")
      .Static<&Util::CheckEnvironment>("CheckEnvironment")
      .Static<&Util::getBuildVersion>("getBuildVersion")
      .Static<&Util::getVersion>("getVersion")
      .Static<&Util::getAppVersion>("getAppVersion")
      .Static<&Util::IsAndroid64bit>("IsAndroid64bit")
      .StaticProperty<&DataPath>("DataPath")
      .Static<&AppContentPath>("AppContentPath")
      .Static<&GetRelativePath>("GetRelativePath")
      .Static<&CallMethod, &CallMethodWith>("CallMethod");
}
