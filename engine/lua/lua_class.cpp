/*
 * Builds the Lua side of bound C++ classes and moves their instances across the border. OpenClass
 * makes a metatable, a global class table and four accessor tables for a class id; AddFunction,
 * AddAccessor and InheritFrom fill them, while the Doc functions record the same members for the
 * API reference. PushObject and PushShared wrap pointers in userdata cached by address, and
 * GetBound and MatchBound read them back. C++ exceptions become messages on the Lua stack, raised
 * only after the catch handler has ended. A base must have its members before a class inherits
 * from it, since they are copied.
 */
#include "engine/lua/lua_class.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace engine {
namespace detail {
namespace {

// Passes a null header through as null, so the result of ToUd can be handed straight in.
LuaClassInfo* InfoOfUd(LuaContext* c, UdHeader* h) { return h ? c->Class(h->class_id) : nullptr; }

// Raises the pending message (top of stack) with the position of the script `level` calls up, after C++
// frames are gone.
int RaiseWithPosition(lua_State* L, int level = 1) {
  // The stack goes from message to position, message and is then joined into one string, such as
  // "main.lua:12: " followed by the text. lua_error does not return; the return only satisfies the
  // signature.
  luaL_where(L, level);
  lua_insert(L, -2);
  lua_concat(L, 2);
  return lua_error(L);
}

// Runs an accessor and returns its result count. r is still -1 only if an exception was caught, in
// which case its message is on top of the stack. The raise waits until after the try block because
// lua_error must not jump out of a catch handler that still holds the exception.
int RunAccessor(lua_State* L, LuaAccessor fn, int level = 1) {
  int r = -1;
  try {
    r = fn(UpContext(L), L);
  } catch (const LuaError& e) {
    lua_pushlstring(L, e.message().data(), e.message().size());
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  }
  if (r < 0) return RaiseWithPosition(L, level);
  return r;
}

// An instance property accessor, called from the Lua __index/__newindex as get(self, key) or
// set(self, key, value); upvalues: context, the accessor. Errors point past the metamethod at the script.
int AccessorThunk(lua_State* L) {
  auto fn = reinterpret_cast<LuaAccessor>(lua_touserdata(L, lua_upvalueindex(2)));
  return RunAccessor(L, fn, 2);
}

// Instance __index and __newindex are Lua functions, so LuaJIT finds operations without a C call.
constexpr const char* kInstanceMeta = R"(
local methods, getters, setters, class = ...
local rawget, error, format = rawget, error, string.format
local function index(self, k)
  local m = rawget(methods, k)
  if m ~= nil then return m end
  local g = rawget(getters, k)
  if g ~= nil then return g(self, k) end
  return nil
end
local function newindex(self, k, v)
  local s = rawget(setters, k)
  if s ~= nil then return s(self, k, v) end
  if rawget(getters, k) ~= nil then error(format("property '%s.%s' is read-only", class, tostring(k)), 2) end
  error(format("%s has no member '%s' to set", class, tostring(k)), 2)
end
return index, newindex
)";

// table has to be an absolute or pseudo index, because the push moves relative ones before the
// lookup. An absent key reads as nil, for which lua_touserdata gives null, so null means "no
// accessor".
LuaAccessor AccessorIn(lua_State* L, int table, int key) {
  lua_pushvalue(L, key);
  lua_rawget(L, table);
  auto fn = reinterpret_cast<LuaAccessor>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return fn;
}

// Slot 2 is the key in an index or newindex call. The type test matters because lua_tostring would
// convert a number in place.
const char* KeyText(lua_State* L) { return lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?"; }

// upvalues: context, static getters
int StaticIndex(lua_State* L) {
  // Returning no results makes the lookup read as nil in the script.
  LuaAccessor get = AccessorIn(L, lua_upvalueindex(2), 2);
  return get ? RunAccessor(L, get) : 0;
}

// upvalues: context, static setters, static getters, class name. Unknown keys are stored: scripts may
// extend class tables.
int StaticNewIndex(lua_State* L) {
  // The order decides the outcome: a setter wins, a getter without a setter means read-only, and
  // only a name with neither is stored as a plain field.
  if (LuaAccessor set = AccessorIn(L, lua_upvalueindex(2), 2)) return RunAccessor(L, set);
  if (AccessorIn(L, lua_upvalueindex(3), 2)) {
    lua_pushfstring(L, "property '%s.%s' is read-only", lua_tostring(L, lua_upvalueindex(4)), KeyText(L));
    return RaiseWithPosition(L);
  }
  // lua_rawset takes the key and value from the top, so the stack is cut to exactly table, key,
  // value. The raw write also avoids __newindex, which would lead back here.
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}

// Ends the C++ part of an object userdata; Lua frees the memory itself. Clearing the magic first
// makes a second call do nothing and makes Cached refuse the userdata from then on.
int GcObject(lua_State* L) {
  auto* u = static_cast<ObjectUd*>(lua_touserdata(L, 1));
  if (u && u->h.magic == kUdMagic) {
    u->h.magic = 0;
    u->~ObjectUd();
  }
  return 0;
}

// As GcObject, but the destructor drops this userdata's share of the holder, which destroys the
// C++ instance if it was the last one.
int GcShared(lua_State* L) {
  auto* u = static_cast<SharedUd*>(lua_touserdata(L, 1));
  if (u && u->h.magic == kUdMagic) {
    u->h.magic = 0;
    u->~SharedUd();
  }
  return 0;
}

// upvalues: context
int ToString(lua_State* L) {
  // Gives one of four texts: "userdata" without a known class, "Sprite (destroyed)" for a null
  // pointer, "Sprite: icon" with the object's name, or the class and address for shared instances.
  // The cast to Object is valid only under object_kind.
  LuaContext* c = UpContext(L);
  UdHeader* h = ToUd(c, L, 1);
  LuaClassInfo* ci = InfoOfUd(c, h);
  if (!ci) return lua_pushliteral(L, "userdata"), 1;
  void* p = UdPointer(c, h, h->class_id);
  if (!p)
    lua_pushfstring(L, "%s (destroyed)", ci->name.c_str());
  else if (ci->object_kind)
    lua_pushfstring(L, "%s: %s", ci->name.c_str(), static_cast<Object*>(p)->name().c_str());
  else
    lua_pushfstring(L, "%s: %p", ci->name.c_str(), p);
  return 1;
}

// luaL_ref pops the table and returns an integer key; the registry entry keeps the table from
// being collected.
int NewRefTable(lua_State* L) {
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Fixes the upvalue order that the C functions rely on: context first, then the tables in refs,
// then the name. With no refs the name is upvalue 2, where OpName looks; with the two refs of
// StaticNewIndex it is upvalue 4.
void PushClosure(lua_State* L, LuaContext* c, lua_CFunction f, std::initializer_list<int> refs, const char* name) {
  lua_pushlightuserdata(L, c);
  for (int r : refs) lua_rawgeti(L, LUA_REGISTRYINDEX, r);
  int n = 1 + static_cast<int>(refs.size());
  if (name) lua_pushstring(L, name), ++n;
  lua_pushcclosure(L, f, n);
}

bool IsEmptyTable(lua_State* L, int ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_pushnil(L);
  const bool empty = lua_next(L, -2) == 0;
  // At the end lua_next pops the key and leaves just the table, so one slot goes; otherwise table,
  // key and value are all still there.
  lua_pop(L, empty ? 1 : 3);
  return empty;
}

// Without getters the index function only ever answers rawget(class table, k), or nil where the class
// table's own __index (static getters, none here) answers nil too; the class table itself then serves
// as __index, which the VM looks up without a Lua call on every operation.
void RefreshInstanceIndex(LuaContext* c, LuaClassInfo* ci) {
  // Must run again after each change to a getter table, as AddAccessor and InheritFrom do, because
  // a class table serving as __index would not find an instance getter added later.
  lua_State* L = c->L;
  const bool plain = IsEmptyTable(L, ci->getters_ref) && IsEmptyTable(L, ci->static_getters_ref);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ci->meta_ref);
  lua_rawgeti(L, LUA_REGISTRYINDEX, plain ? ci->table_ref : ci->index_fn_ref);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

// Creates the registry tables first, then the instance metatable, then the class table with its
// own metatable for static properties. The class table is what scripts see as the global.
void BuildMetatables(LuaContext* c, LuaClassInfo* ci) {
  lua_State* L = c->L;
  ci->table_ref = NewRefTable(L);
  ci->getters_ref = NewRefTable(L);
  ci->setters_ref = NewRefTable(L);
  ci->static_getters_ref = NewRefTable(L);
  ci->static_setters_ref = NewRefTable(L);

  lua_newtable(L);
  if (luaL_loadbuffer(L, kInstanceMeta, std::strlen(kInstanceMeta), "=(binding)") != 0) lua_error(L);
  // This order has to match the chunk's first line: methods, getters, setters, class. The name
  // pushed next makes four arguments, and the call returns index and newindex.
  for (int r : {ci->table_ref, ci->getters_ref, ci->setters_ref}) lua_rawgeti(L, LUA_REGISTRYINDEX, r);
  lua_pushstring(L, ci->name.c_str());
  lua_call(L, 4, 2);
  // newindex is on top with index and the metatable below it, hence -3; luaL_ref then takes index,
  // leaving the metatable on top for the fields that follow.
  lua_setfield(L, -3, "__newindex");
  ci->index_fn_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // The finalizer must match the struct built in the userdata: ObjectUd for object kinds, SharedUd
  // for the rest.
  lua_pushcfunction(L, ci->object_kind ? GcObject : GcShared);
  lua_setfield(L, -2, "__gc");
  PushClosure(L, c, ToString, {}, nullptr);
  lua_setfield(L, -2, "__tostring");
  lua_pushstring(L, ci->name.c_str());
  lua_setfield(L, -2, "__name");
  ci->meta_ptr = lua_topointer(L, -1);
  // The copy is needed because both lua_setfield and luaL_ref consume a value: the metatable is
  // kept under its text key and under a reference.
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, ClassKey(ci->id));
  ci->meta_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  RefreshInstanceIndex(c, ci);

  lua_rawgeti(L, LUA_REGISTRYINDEX, ci->table_ref);
  lua_newtable(L);
  PushClosure(L, c, StaticIndex, {ci->static_getters_ref}, nullptr);
  lua_setfield(L, -2, "__index");
  PushClosure(L, c, StaticNewIndex, {ci->static_setters_ref, ci->static_getters_ref}, ci->name.c_str());
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_setglobal(L, ci->name.c_str());
}

// Copies src's entries that dst lacks (except the constructor, which builds the base).
void CopyMissing(lua_State* L, int src_ref, int dst_ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, dst_ref);
  lua_rawgeti(L, LUA_REGISTRYINDEX, src_ref);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    // The type is tested first because lua_tostring on a number key would change it in place and
    // confuse lua_next.
    bool skip = lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == "New";
    lua_pushvalue(L, -2);
    lua_rawget(L, -5);
    // Only nil counts as absent, so an entry holding false in the derived table is kept.
    bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (skip || present) {
      lua_pop(L, 1);
      continue;
    }
    // lua_next needs the key again for its next step, so the store uses a second copy placed under
    // the value.
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -5);
  }
  lua_pop(L, 2);
}

// Merges the base's ancestry flags into the derived class. If the derived id is 5 and the base id
// 3, the result has 1 at 3 and 5, plus the base's own ancestors. The vector grows first when the
// base's is longer.
void AddIfNew(lua_State* L, std::vector<uint8_t>& is_a, const std::vector<uint8_t>& base) {
  if (is_a.size() < base.size()) is_a.resize(base.size(), 0);
  for (size_t i = 0; i < base.size(); ++i) is_a[i] |= base[i];
  (void)L;
}

}  // namespace

// Ids start at 0 and are shared by the whole process, not counted per state; the atomic keeps them
// distinct across threads.
int NewClassId() {
  static std::atomic<int> next{0};
  return next++;
}

// Gives the registry key for a class id, such as "qv#7" for 7. The text is built on first use and
// the same pointer is returned afterwards; the lock covers the map while it grows.
const char* ClassKey(int id) {
  static std::mutex mutex;
  static std::map<int, std::string> keys;  // nodes never move: the texts stay where they are
  std::lock_guard<std::mutex> lock(mutex);
  std::string& key = keys[id];
  if (key.empty()) key = "qv#" + std::to_string(id);
  return key.c_str();
}

// Opening an id twice on one context returns the first record and ignores the new name and kind.
LuaClassInfo* OpenClass(LuaContext* c, int id, const char* name, bool object_kind, std::type_index type) {
  if (LuaClassInfo* existing = c->Class(id)) return existing;
  // Ids index the vector directly, so it can have empty slots: id 5 in a vector of two grows it to
  // six and leaves 2 to 4 null. Loops over classes have to test for that.
  if (static_cast<int>(c->classes.size()) <= id) c->classes.resize(id + 1);
  auto info = std::make_unique<LuaClassInfo>();
  info->id = id;
  info->name = name;
  info->object_kind = object_kind;
  info->is_a.assign(id + 1, 0);
  info->is_a[id] = 1;
  LuaClassInfo* ci = info.get();
  c->classes[id] = std::move(info);
  c->by_type[type] = id;
  BuildMetatables(c, ci);
  return ci;
}

namespace {
template <class Doc>
void CopyMissingDocs(const std::map<std::string, Doc>& from, std::map<std::string, Doc>& to) {
  for (const auto& [name, doc] : from) {
    if constexpr (std::is_same_v<Doc, LuaFunctionDoc>) {
      if (doc.kind == LuaFunctionKind::kConstructor) continue;
    }
    // emplace leaves an existing entry alone, so the derived class's own record wins. A copied
    // record keeps the base's owner id, by which the reference lists it as inherited.
    to.emplace(name, doc);
  }
}
}  // namespace

// Flattens the base into the derived class: members the base itself inherited come along, and a
// later lookup needs no walk up the chain. Members added to the base afterwards do not arrive. The
// parent link and upcast are kept for converting pointers.
void InheritFrom(LuaContext* c, LuaClassInfo* derived, LuaClassInfo* base, LuaUpcast upcast) {
  CopyMissingDocs(base->doc.functions, derived->doc.functions);
  CopyMissingDocs(base->doc.properties, derived->doc.properties);
  CopyMissingDocs(base->doc.static_properties, derived->doc.static_properties);
  derived->parent = base->id;
  derived->to_parent = upcast;
  AddIfNew(c->L, derived->is_a, base->is_a);
  CopyMissing(c->L, base->table_ref, derived->table_ref);
  CopyMissing(c->L, base->getters_ref, derived->getters_ref);
  CopyMissing(c->L, base->setters_ref, derived->setters_ref);
  CopyMissing(c->L, base->static_getters_ref, derived->static_getters_ref);
  CopyMissing(c->L, base->static_setters_ref, derived->static_setters_ref);
  // The copies may have brought in the first getter, which rules out the class table as __index.
  RefreshInstanceIndex(c, derived);
}

// Binds f under name and gives it the full name, such as "PlayerPrefs.Save", as upvalue 2 for
// error texts. A derived class that copies the closure still reports the base's name.
void AddFunction(LuaContext* c, LuaClassInfo* info, const char* name, lua_CFunction f) {
  lua_State* L = c->L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->table_ref);
  std::string full = info->name + "." + name;
  PushClosure(L, c, f, {}, full.c_str());
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

// Static accessors are stored as bare pointers, which StaticIndex and StaticNewIndex fetch through
// AccessorIn. Instance accessors become closures over AccessorThunk, because the Lua index
// functions call them. The two forms cannot be swapped.
void AddAccessor(LuaContext* c, LuaClassInfo* info, const char* name, LuaAccessor get, LuaAccessor set,
                 bool is_static) {
  lua_State* L = c->L;
  auto put = [&](int ref, LuaAccessor fn) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (!fn) {
      // Storing nil removes an accessor copied from a base, so redeclaring a property without a
      // setter makes it read-only.
      lua_pushnil(L);
    } else if (is_static) {
      lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
    } else {
      lua_pushlightuserdata(L, c);
      lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
      lua_pushcclosure(L, AccessorThunk, 2);
    }
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
  };
  put(is_static ? info->static_getters_ref : info->getters_ref, get);
  put(is_static ? info->static_setters_ref : info->setters_ref, set);
  RefreshInstanceIndex(c, info);
}

void DocFunction(LuaClassInfo* info, const char* name, LuaFunctionKind kind, std::vector<LuaSignatureDoc> overloads) {
  LuaFunctionDoc& d = info->doc.functions[name];
  // Starting from a blank record drops the overloads of an earlier or inherited entry with the
  // same name.
  d = LuaFunctionDoc{};
  // The name "New" decides the kind, whatever the caller passed.
  d.kind = std::string_view(name) == "New" ? LuaFunctionKind::kConstructor : kind;
  d.overloads = std::move(overloads);
  d.owner = info->id;
}

void DocRaw(LuaClassInfo* info, const char* name, const char* signature) {
  LuaFunctionDoc& d = info->doc.functions[name];
  d = LuaFunctionDoc{};
  d.kind = std::string_view(name) == "New" ? LuaFunctionKind::kConstructor : LuaFunctionKind::kMethod;
  d.raw = true;
  // A null signature is stored as empty text, which the reference prints as "arguments not
  // listed".
  d.raw_signature = signature ? signature : "";
  d.owner = info->id;
}

void DocProperty(LuaClassInfo* info, const char* name, LuaTypeNamer type, bool writable, bool is_static) {
  auto& table = is_static ? info->doc.static_properties : info->doc.properties;
  table[name] = LuaPropertyDoc{type, writable, info->id};
}

// Converts a shared instance's pointer to an ancestor type one parent at a time, since each upcast
// may shift the address. A class two levels below target takes two casts, target itself none. Null
// means the chain ended without reaching target. It reads the SharedUd layout, so object userdata
// must not come here.
void* UdPointerSlow(LuaContext* c, UdHeader* h, int target) {
  auto* u = reinterpret_cast<SharedUd*>(h);
  void* p = u->ptr;
  for (int id = h->class_id; id != target;) {
    LuaClassInfo* k = c->Class(id);
    if (!k || k->parent < 0 || !k->to_parent) return nullptr;
    p = k->to_parent(p);
    id = k->parent;
  }
  return p;
}

// Returns a reference into the userdata itself, valid only while that userdata lives. The class
// must be registered, as the lookup is not checked.
const std::shared_ptr<void>& UdHolder(LuaContext* c, UdHeader* h) {
  if (c->Class(h->class_id)->object_kind) return reinterpret_cast<ObjectUd*>(h)->keep;
  return reinterpret_cast<SharedUd*>(h)->holder;
}

const char* ClassName(LuaContext* c, int id) {
  LuaClassInfo* ci = c->Class(id);
  return ci ? ci->name.c_str() : "object";
}

// Names a value as the API reference does: a bound instance by its class, 3 as "integer", 2.5 and
// infinity as "number", other values by their Lua type.
std::string TypeNameAt(LuaContext* c, lua_State* L, int idx) {
  if (LuaClassInfo* ci = InfoOfUd(c, ToUd(c, L, idx))) return ci->name;
  if (lua_type(L, idx) == LUA_TNUMBER) {
    double d = lua_tonumber(L, idx);
    return std::isfinite(d) && d == std::floor(d) ? "integer" : "number";
  }
  return luaL_typename(L, idx);
}

namespace {
std::string OpName(lua_State* L) {
  const char* s = lua_type(L, lua_upvalueindex(2)) == LUA_TSTRING ? lua_tostring(L, lua_upvalueindex(2)) : nullptr;
  return s ? s : "?";
}
}  // namespace

void ThrowExpected(LuaContext* c, lua_State* L, int idx, const char* expected) {
  std::string got = lua_isnone(L, idx) ? "no value" : TypeNameAt(c, L, idx);
  // A string in upvalue 2 marks a bound function, so the argument's position is reported. Property
  // accessors have a pointer or table there, and the message names the property key instead.
  if (lua_type(L, lua_upvalueindex(2)) == LUA_TSTRING)
    throw LuaArgError("bad argument #" + std::to_string(idx) + " to '" + OpName(L) + "' (" + expected +
                      " expected, got " + got + ")");
  throw LuaArgError("bad value for '" + std::string(KeyText(L)) + "' (" + expected + " expected, got " + got + ")");
}

void ThrowDestroyed(LuaContext* c, lua_State* L, int idx) {
  LuaClassInfo* ci = InfoOfUd(c, ToUd(c, L, idx));
  throw LuaArgError(std::string("attempt to use a destroyed ") + (ci ? ci->name : "object"));
}

// Checks self before blaming the arguments, so a wrong or destroyed receiver gets its own message;
// a negative self_class skips this. The listing then starts at base: with base 2 and the arguments
// "x" and 2.5 it reads "(string, number)".
void ThrowInvalidArgs(LuaContext* c, lua_State* L, int base, int self_class) {
  if (self_class >= 0) {
    UdHeader* h = ToUd(c, L, 1);
    if (!h || !c->Class(h->class_id)->IsA(self_class)) ThrowExpected(c, L, 1, ClassName(c, self_class));
    if (!UdPointer(c, h, self_class)) ThrowDestroyed(c, L, 1);
  }
  std::string types;
  for (int i = base; i <= lua_gettop(L); ++i) types += (i > base ? ", " : "") + TypeNameAt(c, L, i);
  throw LuaArgError("invalid arguments to '" + OpName(L) + "' (" + types + ")");
}

// May only be called inside a catch handler, because a bare throw with no active exception
// terminates the program. LuaError messages are pushed with their length and so may contain zero
// bytes.
void PushCaught(lua_State* L) {
  try {
    throw;
  } catch (const LuaError& e) {
    lua_pushlstring(L, e.message().data(), e.message().size());
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
  }
}

// Expects the message on top of the stack, and should be called once the catch handler has been
// left.
int RaisePending(lua_State* L) { return RaiseWithPosition(L); }

int RunGuarded(lua_State* L, int (*impl)(LuaContext*, lua_State*)) {
  try {
    return impl(UpContext(L), L);
  } catch (const std::exception&) {
    PushCaught(L);
  }
  // Reached only after an exception; by now the handler has ended and the exception object is
  // released, so the jump in lua_error skips no cleanup.
  return RaiseWithPosition(L);
}

// Scores an argument for overload choice: 2 for an instance of cls or a class derived from it, 0
// for a mismatch, and the caller's own score for nil. It looks at the class alone, so a destroyed
// object still matches.
int MatchBound(LuaContext* c, lua_State* L, int idx, int cls, int nil_score) {
  if (lua_isnil(L, idx)) return nil_score;
  LuaClassInfo* ci = InfoOfUd(c, ToUd(c, L, idx));
  return ci && ci->IsA(cls) ? 2 : 0;
}

// Null covers both a value that is not a bound instance and one whose pointer is gone; callers
// that must tell them apart need a further check.
void* GetBound(LuaContext* c, lua_State* L, int idx, int cls) {
  UdHeader* h = ToUd(c, L, idx);
  return h ? UdPointer(c, h, cls) : nullptr;
}

namespace {
// Expects the constructed userdata on top and leaves it there. Setting the metatable only after
// construction keeps __gc from running on raw memory. The cache entry replaces any earlier one for
// that address.
void NewUd(LuaContext* c, lua_State* L, LuaClassInfo* ci, void* key) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ci->meta_ref);
  lua_setmetatable(L, -2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, c->cache_ref);
  lua_pushlightuserdata(L, key);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Pushes the cached userdata for key and returns it, or pushes nothing and returns null.
UdHeader* Cached(LuaContext* c, lua_State* L, void* key) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, c->cache_ref);
  lua_pushlightuserdata(L, key);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  auto* h = static_cast<UdHeader*>(lua_touserdata(L, -1));
  if (h && lua_type(L, -1) == LUA_TUSERDATA && h->magic == kUdMagic) return h;
  lua_pop(L, 1);
  return nullptr;
}

// An object whose own class is not registered shows as its nearest registered ancestor (a component
// found by name that is a Behaviour still has `enabled`), not merely as the pointer's static class.
LuaClassInfo* ClassFor(LuaContext* c, Object* o, int static_class) {
  // The dynamic type is looked up first, so an object pushed through a base pointer still gets its
  // own class when that is registered.
  const std::type_index type(typeid(*o));
  auto it = c->by_type.find(type);
  if (it != c->by_type.end()) return c->Class(it->second);
  LuaClassInfo* ci = c->Class(static_class);
  if (!ci) throw std::logic_error(std::string("class not registered for Lua: ") + typeid(*o).name());
  // Each hit moves ci to a more derived class, and the next candidate must derive from that one,
  // so the search only narrows.
  for (const auto& k : c->classes)
    if (k && k->is_instance && k->IsA(ci->id) && k.get() != ci && k->is_instance(o)) ci = k.get();
  // Remembers the answer, so the search runs once per unregistered type; OpenClass overwrites it
  // if the type is registered later.
  c->by_type[type] = ci->id;
  return ci;
}
}  // namespace

void PushObject(LuaContext* c, lua_State* L, Object* o, int static_class, std::shared_ptr<void> keep) {
  if (!IsAlive(o)) return lua_pushnil(L);
  if (UdHeader* h = Cached(c, L, o)) {
    auto* u = reinterpret_cast<ObjectUd*>(h);
    // The address alone does not prove identity. The link stored in the userdata must still lead
    // to this object.
    if (u->link && u->link->object == o) {
      // A userdata made without an owner takes one over if this push brings it; an owner already
      // held is not replaced.
      if (!u->keep && keep) u->keep = std::move(keep);
      // First pushed through a base pointer whose dynamic class is not registered: take the more
      // derived view now, so its operations are reachable.
      LuaClassInfo* have = c->Class(h->class_id);
      LuaClassInfo* want = c->Class(static_class);
      if (want && !have->IsA(static_class) && want->IsA(h->class_id)) {
        h->class_id = static_class;
        lua_rawgeti(L, LUA_REGISTRYINDEX, want->meta_ref);
        lua_setmetatable(L, -2);
      }
      return;
    }
    lua_pop(L, 1);  // a dead object once lived at this address
  }
  LuaClassInfo* ci = ClassFor(c, o, static_class);
  auto* u = static_cast<ObjectUd*>(lua_newuserdata(L, sizeof(ObjectUd)));
  // Built in place inside Lua's memory, so nothing but GcObject runs its destructor.
  new (u) ObjectUd{UdHeader{kUdMagic, ci->id}, o->link(), std::move(keep)};
  NewUd(c, L, ci, o);
}

void PushShared(LuaContext* c, lua_State* L, std::shared_ptr<void> holder, void* ptr, int static_class) {
  if (UdHeader* h = Cached(c, L, ptr)) {
    // A member at offset 0 shares its owner's address: only a view of a related class is the same object.
    LuaClassInfo* have = c->Class(h->class_id);
    // A cached derived view satisfies a request for its base and is reused. A cached base view
    // does not satisfy a request for a derived class; a new userdata is made and takes over the
    // cache entry.
    if (reinterpret_cast<SharedUd*>(h)->ptr == ptr && have->IsA(static_class)) return;
    lua_pop(L, 1);
  }
  LuaClassInfo* ci = c->Class(static_class);
  if (!ci) throw std::logic_error("class not registered for Lua");
  auto* u = static_cast<SharedUd*>(lua_newuserdata(L, sizeof(SharedUd)));
  new (u) SharedUd{UdHeader{kUdMagic, ci->id}, std::move(holder), ptr};
  NewUd(c, L, ci, ptr);
}

}  // namespace detail

LuaEnum::LuaEnum(LuaState& lua, const char* name) : L_(lua.L()) {
  // A fresh global table replaces any earlier one of that name, and so does its record.
  doc_ = &lua.context().enums[name];
  doc_->values.clear();
  lua_newtable(L_);
  // lua_setglobal and luaL_ref each pop one value, so the table is pushed twice; the reference
  // lets Set reach it even if a script reassigns the global.
  lua_pushvalue(L_, -1);
  lua_setglobal(L_, name);
  ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
}

// Updates the record and the Lua table together. Setting a to 1, b to 2 and then a to 3 leaves a =
// 3, b = 2 in that order. Returning the object allows chained calls.
LuaEnum& LuaEnum::Set(const char* name, double v) {
  auto it = std::find_if(doc_->values.begin(), doc_->values.end(), [&](const auto& e) { return e.first == name; });
  if (it != doc_->values.end())
    it->second = v;
  else
    doc_->values.emplace_back(name, v);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
  lua_pushnumber(L_, v);
  lua_setfield(L_, -2, name);
  lua_pop(L_, 1);
  return *this;
}

}  // namespace engine
