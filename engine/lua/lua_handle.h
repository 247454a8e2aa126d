// LuaRef and LuaFunction: native handles on Lua values (script function handles are LuaFunctions).
//
// Lifetime: a handle holds a registry reference and the state's shared core. Copies share one reference;
// Release() on any copy, or the destruction of the last copy, drops it. References are made and dropped on
// the main thread of the state, never on a coroutine's stack, so a handle made inside a coroutine stays
// good after the coroutine is gone. Once the state is closed every handle is inert: calls do nothing,
// releases are harmless.
//
// A call on a released (or empty) handle logs an error and runs nothing. A handle may be released while it
// is being called (a callback dropping itself): the running call is unaffected.
// Main thread only.
#pragma once
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/lua_context.h"

namespace engine {

class LuaValue;

class LuaRef {
 public:
  LuaRef() = default;
  // Refers to the value at idx; L may be any thread of the state. A nil value gives an empty handle.
  static LuaRef At(detail::LuaContext* c, lua_State* L, int idx);

  // Holds a value, is not released, and the state is open.
  bool valid() const;
  explicit operator bool() const { return valid(); }
  bool released() const;
  void Release();
  // Pushes the value (nil when not valid) on L, a thread of the same state.
  void Push(lua_State* L) const;
  int type() const;  // LUA_TNIL when not valid
  // Same Lua value by raw equality; two empty handles are equal.
  bool operator==(const LuaRef& o) const;

 protected:
  struct Handle {
    std::shared_ptr<detail::LuaCore> core;
    int ref = LUA_NOREF;
    bool released = false;
    ~Handle();
    void Drop();
  };
  std::shared_ptr<Handle> h_;
};

class LuaFunction : public LuaRef {
 public:
  LuaFunction() = default;
  // The function at idx; any other value gives an empty handle.
  static LuaFunction At(detail::LuaContext* c, lua_State* L, int idx);

  // Calls with converted arguments; R is void or one result type. Throws LuaError on a script error.
  template <class R = void, class... A>
  R Call(const A&... args) const;
  // Calls with dynamic values and returns every result.
  std::vector<LuaValue> CallValues(const std::vector<LuaValue>& args) const;

 private:
  // The handle to call, or null (after logging) when there is nothing to call.
  const Handle* Begin() const {
    const Handle* h = h_.get();
    return h && !h->released && h->core->L ? h : Refuse();
  }
  const Handle* Refuse() const;  // Begin's answer when the handle is empty, released or inert
};

// Restores a thread's stack top when it goes out of scope (also while an exception passes).
class LuaStackGuard {
 public:
  explicit LuaStackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~LuaStackGuard() { lua_settop(L_, top_); }
  LuaStackGuard(const LuaStackGuard&) = delete;
  LuaStackGuard& operator=(const LuaStackGuard&) = delete;
  int top() const { return top_; }

 private:
  lua_State* L_;
  int top_;
};

}  // namespace engine
