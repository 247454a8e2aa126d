// Cost of crossing the Lua boundary through the binding layer, as a ratio to the raw Lua C API doing the
// same work in the same run:
//   Handle/*    native -> Lua: call a Lua function with one number and read one number back, through
//               the state's traceback message handler
//   Operation/* Lua -> native: a Lua loop calling an instance operation on a bound object
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_state.h"

namespace {

using engine::LuaClass;
using engine::LuaFunction;
using engine::LuaState;

struct Counter {
  double total = 0;
  double Add(double v) { return total += v; }
};

constexpr const char* kAddOne = "function AddOne(x) return x + 1 end";

void HandleBound(benchmark::State& st) {
  LuaState lua;
  lua.DoString(kAddOne);
  LuaFunction f = lua.GetFunction("AddOne");
  double x = 0;
  for (auto _ : st) x = f.Call<double>(x);
  benchmark::DoNotOptimize(x);
  f.Release();
}

void HandleRaw(benchmark::State& st) {
  LuaState lua;
  lua.DoString(kAddOne);
  lua_State* L = lua.L();
  // The same message handler as the binding layer's: a traceback is part of the work of either call.
  engine::PushMessageHandler(L);
  int handler = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_getglobal(L, "AddOne");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  double x = 0;
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, 1, -3) != 0) st.SkipWithError(lua_tostring(L, -1));
    x = lua_tonumber(L, -1);
    lua_pop(L, 2);
  }
  benchmark::DoNotOptimize(x);
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  luaL_unref(L, LUA_REGISTRYINDEX, handler);
}

constexpr int kLoop = 1000;
constexpr const char* kLoopCode = "function Loop(c, n) for i = 1, n do c:Add(1) end end";

// The hand-written equivalent: a metatable check and a direct call, no overload machinery.
int RawAdd(lua_State* L) {
  auto* c = static_cast<Counter**>(luaL_checkudata(L, 1, "RawCounter"));
  lua_pushnumber(L, (*c)->Add(luaL_checknumber(L, 2)));
  return 1;
}

void RunLoop(benchmark::State& st, lua_State* L) {
  lua_getglobal(L, "Loop");
  int loop = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, kLoop);
    if (lua_pcall(L, 2, 0, 0) != 0) st.SkipWithError(lua_tostring(L, -1));
  }
  st.SetItemsProcessed(st.iterations() * kLoop);
  luaL_unref(L, LUA_REGISTRYINDEX, loop);
}

void OperationBound(benchmark::State& st) {
  LuaState lua;
  LuaClass<Counter>(lua, "Counter").Ctor<Counter()>().Method<&Counter::Add>("Add");
  lua.DoString(kLoopCode);
  lua_State* L = lua.L();
  lua_getglobal(L, "Counter");
  lua_getfield(L, -1, "New");
  lua_call(L, 0, 1);
  lua_replace(L, 1);
  lua_settop(L, 1);
  RunLoop(st, L);
}

void OperationRaw(benchmark::State& st) {
  LuaState lua;
  lua.DoString(kLoopCode);
  lua_State* L = lua.L();
  Counter counter;
  lua_settop(L, 0);
  *static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = &counter;
  luaL_newmetatable(L, "RawCounter");
  lua_newtable(L);
  lua_pushcfunction(L, RawAdd);
  lua_setfield(L, -2, "Add");
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  RunLoop(st, L);
}

// Each benchmark runs after a warm-up of its own: without one the first of a pair ran on a core
// still waking up, which favoured the one registered second.
constexpr double kWarmUp = 0.3;
BENCHMARK(HandleBound)->MinWarmUpTime(kWarmUp);
BENCHMARK(HandleRaw)->MinWarmUpTime(kWarmUp);
BENCHMARK(OperationBound)->MinWarmUpTime(kWarmUp);
BENCHMARK(OperationRaw)->MinWarmUpTime(kWarmUp);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (std::string pair : {"Handle", "Operation"})
    if (double r = reporter.Ratio(pair + "Bound", pair + "Raw"))
      std::printf("%s: binding layer / raw C API = %.2f\n", pair.c_str(), r);
  benchmark::Shutdown();
  return 0;
}
