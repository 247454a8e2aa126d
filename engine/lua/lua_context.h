// Internal state of the binding layer, shared by the builder, the type conversions and the handles.
//
// One LuaContext per LuaState. Class ids are process-wide (one per C++ type, handed out on first use);
// each state keeps its own metatables and tables per id. A bound userdata starts with a UdHeader whose
// class id is checked against the cached metatable pointer of that class, so foreign userdata (files,
// lpeg patterns) are never misread. Each class's metatable is also kept in the registry under
// ClassKey(id), by which a bound operation checks its instance in one call. Main thread only.
#pragma once
#include <cstdint>
#include <lua.hpp>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/lua/lua_api_registry.h"

namespace engine {
class LuaState;
namespace detail {

struct LuaContext;

// Shared by a state and every handle made from it; `L` is cleared when the state closes, which makes
// later calls and releases of handles harmless.
struct LuaCore {
  lua_State* L = nullptr;
  LuaContext* ctx = nullptr;
  int handler_ref = LUA_NOREF;  // the traceback message handler, as an array slot of the registry
  int live_handles = 0;
  std::unordered_map<const void*, std::string> live;  // handle -> where its value came from (debug builds)
};

// Reads a property of the userdata at index 1 (pushes one value) or writes the value at index 3.
using LuaAccessor = int (*)(LuaContext* ctx, lua_State* L);
using LuaUpcast = void* (*)(void*);

struct LuaClassInfo {
  int id = -1;
  std::string name;
  bool object_kind = false;  // engine Object held through its link; otherwise a shared_ptr
  int parent = -1;
  LuaUpcast to_parent = nullptr;  // shared kind: pointer of this class to pointer of the parent
  int meta_ref = LUA_NOREF;
  const void* meta_ptr = nullptr;
  int index_fn_ref = LUA_NOREF;  // the instance __index function, needed once the class has getters
  int table_ref = LUA_NOREF;  // the global class table: operations, own and copied from bases
  int getters_ref = LUA_NOREF, setters_ref = LUA_NOREF;
  int static_getters_ref = LUA_NOREF, static_setters_ref = LUA_NOREF;
  std::vector<uint8_t> is_a;  // indexed by class id: 1 when that class is this one or an ancestor
  // Engine Object classes: whether an object is of this class (or derived from it).
  bool (*is_instance)(const Object*) = nullptr;
  LuaClassDoc doc;            // what was registered, for the API reference only

  bool IsA(int target) const { return target >= 0 && target < static_cast<int>(is_a.size()) && is_a[target]; }
};

constexpr uint32_t kUdMagic = 0x51564c55;

struct UdHeader {
  uint32_t magic;
  int32_t class_id;
};
struct ObjectUd {
  UdHeader h;
  std::shared_ptr<ObjectLink> link;
  std::shared_ptr<void> keep;  // set for shared engine objects (assets): Lua keeps the memory alive
};
struct SharedUd {
  UdHeader h;
  std::shared_ptr<void> holder;
  void* ptr;  // typed as class h.class_id
};

struct LuaContext {
  lua_State* L = nullptr;
  LuaState* owner = nullptr;
  std::shared_ptr<LuaCore> core;
  std::vector<std::unique_ptr<LuaClassInfo>> classes;  // indexed by class id
  std::unordered_map<std::type_index, int> by_type;
  int cache_ref = LUA_NOREF;                // weak-valued: native pointer -> its one userdata
  std::map<std::string, LuaEnumDoc> enums;  // registered enumerations, for the API reference only

  LuaClassInfo* Class(int id) const {
    return id >= 0 && id < static_cast<int>(classes.size()) ? classes[id].get() : nullptr;
  }
};

int NewClassId();
template <class T>
int ClassIdOf() {
  static const int id = NewClassId();
  return id;
}

// The context of a bound C function (upvalue 1).
inline LuaContext* UpContext(lua_State* L) { return static_cast<LuaContext*>(lua_touserdata(L, lua_upvalueindex(1))); }
// The context of any thread of a state (registry lookup; for code without an upvalue).
LuaContext* ContextOf(lua_State* L);

// Our userdata at idx, or null for anything else. Inline: every bound operation checks its instance.
inline UdHeader* ToUd(LuaContext* c, lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) < sizeof(UdHeader)) return nullptr;
  auto* h = static_cast<UdHeader*>(lua_touserdata(L, idx));
  if (h->magic != kUdMagic) return nullptr;
  LuaClassInfo* ci = c->Class(h->class_id);
  if (!ci || !lua_getmetatable(L, idx)) return nullptr;
  const void* mt = lua_topointer(L, -1);
  lua_pop(L, 1);
  return mt == ci->meta_ptr ? h : nullptr;
}
// The registry key of class `id`'s metatable ("qv#<id>"), the same in every state. Stable for the
// process.
const char* ClassKey(int id);
template <class T>
const char* ClassKeyOf() {
  static const char* const key = ClassKey(ClassIdOf<T>());
  return key;
}
// Our userdata at idx when its class is exactly `cls` (key: ClassKey(cls)), else null (it may still be
// of a derived class): luaL_checkudata's metatable check, by the same one call, and no context needed.
// A table given this metatable by a script is no userdata, so it never passes.
inline UdHeader* ExactUd(lua_State* L, int idx, int cls, const char* key) {
  auto* h = static_cast<UdHeader*>(luaL_testudata(L, idx, key));
  return h && h->magic == kUdMagic && h->class_id == cls ? h : nullptr;
}
// Walks the upcasts of a shared userdata whose class is not `target` itself.
void* UdPointerSlow(LuaContext* c, UdHeader* h, int target);
// Pointer of class `target` held by the userdata, or null when the object is destroyed. The userdata's
// class must be `target` or derive from it.
inline void* UdPointer(LuaContext* c, UdHeader* h, int target) {
  if (c->classes[h->class_id]->object_kind) {
    auto* u = reinterpret_cast<ObjectUd*>(h);
    return u->link ? u->link->object : nullptr;
  }
  if (h->class_id == target) return reinterpret_cast<SharedUd*>(h)->ptr;
  return UdPointerSlow(c, h, target);
}
// The owner that keeps the object behind UdPointer alive (empty for engine objects held only by link).
const std::shared_ptr<void>& UdHolder(LuaContext* c, UdHeader* h);

const char* ClassName(LuaContext* c, int id);
// The Lua type name for messages; bound userdata give their class name.
std::string TypeNameAt(LuaContext* c, lua_State* L, int idx);

// Pushes the one userdata of an engine object (nil when it is null or destroyed).
// `keep` (for shared engine objects) is held by the userdata.
void PushObject(LuaContext* c, lua_State* L, Object* o, int static_class, std::shared_ptr<void> keep = {});
void PushShared(LuaContext* c, lua_State* L, std::shared_ptr<void> holder, void* ptr, int static_class);

}  // namespace detail
}  // namespace engine
