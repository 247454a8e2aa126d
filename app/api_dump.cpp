/*
 * Builds a fresh LuaState, registers the bindings on it and returns engine::DumpLuaApi's text for
 * that state.
 */
#include "app/api_dump.h"

#include "engine/lua/lua_api_dump.h"
#include "engine/lua/lua_state.h"
#include "shell/framework.h"

namespace qvclient {

std::string DumpApi() {
  engine::LuaState lua;
  RegisterAllBindings(lua);
  return engine::DumpLuaApi(lua);
}

}  // namespace qvclient
