/*
 * Keeps Lua values alive for native code through registry references. LuaRef::At takes the
 * reference on the main thread, copies share one Handle, and Drop gives the reference back once,
 * on Release or when the last copy goes. Handles reach the state through the shared core, whose L
 * is null once the state is closed; testing it is what makes late calls and releases harmless.
 */
#include "engine/lua/lua_handle.h"

#include "engine/core/log.h"
#include "engine/lua/lua_types.h"
#include "engine/lua/lua_value.h"

namespace engine {
namespace {

#ifndef NDEBUG
std::string DescribeAt(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TFUNCTION) return luaL_typename(L, idx);
  lua_Debug ar;
  // The ">" option makes lua_getinfo pop the function, so a copy is pushed for it and the stack
  // ends as it began.
  lua_pushvalue(L, idx);
  if (!lua_getinfo(L, ">S", &ar)) return "function";
  return std::string("function ") + ar.short_src + ":" + std::to_string(ar.linedefined);
}
#endif

}  // namespace

LuaRef::Handle::~Handle() { Drop(); }

void LuaRef::Handle::Drop() {
  if (released) return;
  // Set first, so the destructor that follows a Release finds nothing left to do.
  released = true;
  --core->live_handles;
  core->live.erase(this);
  if (core->L) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
}

LuaRef LuaRef::At(detail::LuaContext* c, lua_State* L, int idx) {
  LuaRef r;
  if (lua_isnoneornil(L, idx) || !c || !c->core->L) return r;
  lua_State* main = c->core->L;
  lua_pushvalue(L, idx);
  if (L != main) lua_xmove(L, main, 1);  // the reference belongs to the main thread, not this coroutine
  auto h = std::make_shared<Handle>();
  h->core = c->core;
#ifndef NDEBUG
  // Described before luaL_ref, which pops the value.
  c->core->live[h.get()] = DescribeAt(main, -1);
#endif
  h->ref = luaL_ref(main, LUA_REGISTRYINDEX);
  ++c->core->live_handles;
  r.h_ = std::move(h);
  return r;
}

bool LuaRef::valid() const { return h_ && !h_->released && h_->core->L; }
bool LuaRef::released() const { return h_ && h_->released; }

void LuaRef::Release() {
  if (h_) h_->Drop();
}

void LuaRef::Push(lua_State* L) const {
  if (valid())
    lua_rawgeti(L, LUA_REGISTRYINDEX, h_->ref);
  else
    lua_pushnil(L);
}

int LuaRef::type() const {
  if (!valid()) return LUA_TNIL;
  lua_State* L = h_->core->L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, h_->ref);
  int t = lua_type(L, -1);
  lua_pop(L, 1);
  return t;
}

bool LuaRef::operator==(const LuaRef& o) const {
  if (h_ == o.h_) return true;
  // An empty, a released and a closed handle count as equal to each other, and as unequal to a
  // valid one.
  if (!valid() || !o.valid()) return !valid() && !o.valid();
  lua_State* L = h_->core->L;
  Push(L);
  o.Push(L);
  bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

LuaFunction LuaFunction::At(detail::LuaContext* c, lua_State* L, int idx) {
  LuaFunction f;
  if (lua_type(L, idx) == LUA_TFUNCTION) static_cast<LuaRef&>(f) = LuaRef::At(c, L, idx);
  return f;
}

const LuaRef::Handle* LuaFunction::Refuse() const {
  const Handle* h = h_.get();
  if (!h)
    Log::Error("call of an empty script function handle");
  else if (h->core->L && h->released)  // once the state is closed the handle is inert: no error
    Log::Error("call of a released script function handle");
  return nullptr;
}

std::vector<LuaValue> LuaFunction::CallValues(const std::vector<LuaValue>& args) const {
  const Handle* h = Begin();
  std::vector<LuaValue> out;
  if (!h) return out;
  // The state and context are copied out and the function is put on the stack, so nothing after
  // the call reads a handle that the callee may have dropped.
  lua_State* L = h->core->L;
  detail::LuaContext* c = h->core->ctx;
  LuaStackGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, h->ref);
  if (!lua_checkstack(L, static_cast<int>(args.size()) + 8)) throw LuaError("too many arguments", "");
  for (const LuaValue& a : args) a.Push(c, L);
  LuaPCall(L, static_cast<int>(args.size()), LUA_MULTRET);
  // LuaPCall leaves only results above the guard's top: with a top of 3 and two results, slots 4
  // and 5 are read.
  for (int i = guard.top() + 1; i <= lua_gettop(L); ++i) out.push_back(LuaValue::At(c, L, i));
  return out;
}

}  // namespace engine
