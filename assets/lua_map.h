// Script form of a string-keyed map: a Lua table built afresh on every read (a snapshot; changing the
// table does not change the map). Tables whose keys are not all strings do not match.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/lua/lua_types.h"

namespace engine {

template <class V>
struct LuaType<std::map<std::string, V>> {
  using E = LuaType<std::remove_cv_t<V>>;
  static int Match(detail::LuaContext* c, lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL) return 1;
    if (t != LUA_TTABLE) return 0;
    idx = detail::AbsIndex(L, idx);
    int ok = 2;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
      if (lua_type(L, -2) != LUA_TSTRING || !E::Match(c, L, -1)) ok = 0;
      lua_pop(L, 1);
    }
    return ok;
  }
  static std::map<std::string, V> Get(detail::LuaContext* c, lua_State* L, int idx) {
    std::map<std::string, V> out;
    if (lua_type(L, idx) != LUA_TTABLE) return out;
    idx = detail::AbsIndex(L, idx);
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
      out.emplace(lua_tostring(L, -2), E::Get(c, L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(detail::LuaContext* c, lua_State* L, const std::map<std::string, V>& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [key, value] : m) {
      lua_pushlstring(L, key.data(), key.size());
      E::Push(c, L, value);
      lua_rawset(L, -3);
    }
  }
};

// A script function as a native one-argument callback; none for nil.
template <class T>
std::function<void(const T&)> LuaCallback(LuaFunction f) {
  if (!f) return {};
  return [f](const T& v) { f.Call(v); };
}

}  // namespace engine
