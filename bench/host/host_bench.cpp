// Cost of the native-to-script call Util.CallMethod (CallScriptMethod: registry lookup of the script
// host, dotted-name lookup, dynamic arguments and results) as a ratio to a raw protected call of the
// same Lua function through the C API (global and field look-up, the same message handler), in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/framework.h"
#include "shell/script/lua_manager.h"

namespace {

constexpr const char* kScript = "Bench = {} function Bench.AddOne(x) return x + 1 end";

// A registered script host on the manager host object, for the length of one benchmark.
struct Host {
  Host() {
    host = engine::GameObject::Create("GameManager");
    InstallShell();
    lua = AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
    lua->LUASTATTE()->DoString(kScript);
  }
  ~Host() { AppFacade::Instance().RemoveManager(ManagerName::Lua); }
  engine::ScopedLogCapture quiet;
  engine::Player player{std::make_unique<engine::VirtualClock>(0.02)};
  engine::GameObject* host = nullptr;
  LuaManager* lua = nullptr;
};

void CallMethod(benchmark::State& st) {
  Host h;
  double x = 0;
  for (auto _ : st) {
    ScriptResults r = CallScriptMethod("Bench", "AddOne", {engine::LuaValue(x)});
    x = (*r)[0].AsNumber();
  }
  benchmark::DoNotOptimize(x);
}

void RawPCall(benchmark::State& st) {
  Host h;
  lua_State* L = h.lua->LUASTATTE()->L();
  // The same message handler as every native call into the scripts.
  engine::PushMessageHandler(L);
  const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
  double x = 0;
  for (auto _ : st) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
    lua_getglobal(L, "Bench");
    lua_getfield(L, -1, "AddOne");
    lua_pushnumber(L, x);
    if (lua_pcall(L, 1, 1, -4) != 0) st.SkipWithError(lua_tostring(L, -1));
    x = lua_tonumber(L, -1);
    lua_pop(L, 3);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, handler);
  benchmark::DoNotOptimize(x);
}

// Each benchmark runs after a warm-up of its own: without one the first of a pair ran on a core
// still waking up, which favoured the one registered second.
constexpr double kWarmUp = 0.3;
BENCHMARK(CallMethod)->MinWarmUpTime(kWarmUp);
BENCHMARK(RawPCall)->MinWarmUpTime(kWarmUp);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (double r = reporter.Ratio("CallMethod", "RawPCall")) std::printf("Util.CallMethod / raw pcall: %.2fx\n", r);
  benchmark::Shutdown();
  return 0;
}
