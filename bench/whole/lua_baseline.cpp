// bench_whole_lua: the baseline of the cold-start comparison. It runs the same scripts qvclient runs up
// to `Game.OnInitOK`, in the same order, from loose files with bare LuaJIT: the engine's Lua library,
// "Main.lua" and its `Main`, the three logic files, `Network.Start`, `Game.OnInitOK`.
//
//   bench_whole_lua LUA_DIR ENGINE_LIB_DIR
//
// Prints "t <seconds>": steady time from the start of main to the call of `Game.OnInitOK`, the point
// qvclient's event log stamps. Exit status 0 when `Game.OnInitOK` ran and set `Game.ready`, 1 when a
// script failed or a function is missing (message on stderr), 2 for bad arguments.
#include <chrono>
#include <cstdio>
#include <lua.hpp>
#include <string>

namespace {

int Fail(lua_State* L, const std::string& what) {
  std::fprintf(stderr, "bench_whole_lua: %s: %s\n", what.c_str(), lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
  lua_close(L);
  return 1;
}

// Pushes the global function at a dotted name ("Game.OnInitOK"); false (nothing pushed) when missing.
bool PushDotted(lua_State* L, const std::string& name) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t from = 0;
  while (true) {
    size_t dot = name.find('.', from);
    std::string part = name.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return false;
    }
    lua_getfield(L, -1, part.c_str());
    lua_remove(L, -2);
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// Runs one script file or one global function; the error message stays on the stack on failure.
bool RunFile(lua_State* L, const std::string& path) {
  return luaL_loadfile(L, path.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
}

bool CallGlobal(lua_State* L, const std::string& name) {
  if (!PushDotted(L, name)) {
    lua_pushstring(L, "no such function");
    return false;
  }
  return lua_pcall(L, 0, 0, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_whole_lua LUA_DIR ENGINE_LIB_DIR\n");
    return 2;
  }
  std::string lua_dir = argv[1];
  std::string lib_dir = argv[2];
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_getglobal(L, "package");
  std::string path = lua_dir + "/?.lua;" + lib_dir + "/?.lua";
  lua_pushstring(L, path.c_str());
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);

  lua_getglobal(L, "require");
  lua_pushstring(L, "Engine.Init");
  if (lua_pcall(L, 1, 0, 0) != 0) return Fail(L, "Engine.Init");
  if (!RunFile(L, lua_dir + "/Main.lua")) return Fail(L, "Main.lua");
  if (!CallGlobal(L, "Main")) return Fail(L, "Main");
  for (const char* file : {"Logic/Network", "Logic/Game", "Logic/Account"})
    if (!RunFile(L, lua_dir + "/" + file + ".lua")) return Fail(L, file);
  if (!CallGlobal(L, "Network.Start")) return Fail(L, "Network.Start");
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!CallGlobal(L, "Game.OnInitOK")) return Fail(L, "Game.OnInitOK");
  // A module that failed to load would still leave the timings looking plausible.
  lua_getglobal(L, "Game");
  lua_getfield(L, -1, "ready");
  if (!lua_toboolean(L, -1)) {
    lua_pushstring(L, "Game.ready is not set");
    return Fail(L, "Game.OnInitOK");
  }
  std::printf("t %.6f\n", t);
  lua_close(L);
  return 0;
}
