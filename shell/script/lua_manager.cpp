#include "shell/script/lua_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/lua/bind/engine_lua.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/script/lua_bundles.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace {

ScriptCallObserver& Observer() {
  static ScriptCallObserver observer;
  return observer;
}

void Observe(std::string_view function, bool found) {
  if (Observer()) Observer()(std::string(function), found);
}

// package.loaded[name] = opener(): require finds the module without a file.
void PreloadModule(lua_State* L, const char* name, lua_CFunction opener) {
  engine::LuaStackGuard guard(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_pushcfunction(L, opener);
  engine::LuaPCall(L, 0, 1);
  lua_setfield(L, -2, name);
}

}  // namespace

void SetScriptCallObserver(ScriptCallObserver observer) { Observer() = std::move(observer); }

static ScriptBindings& Bindings() {
  static ScriptBindings bindings;
  return bindings;
}

void SetScriptBindings(ScriptBindings bindings) { Bindings() = std::move(bindings); }

LuaManager::~LuaManager() = default;

void LuaManager::Awake() {
  loader_ = std::make_unique<LuaLoader>();
  lua_ = std::make_unique<engine::LuaState>();
  // The state itself opens "lpeg" and has "bit" built in.
  engine::Log::Info("tdr=========================");
  PreloadModule(lua_->L(), "cjson", luaopen_cjson);
  PreloadModule(lua_->L(), "cjson.safe", luaopen_cjson_safe);
  lua_settop(lua_->L(), 0);
  if (Bindings()) {
    Bindings()(*lua_);
  } else {
    engine::RegisterEngineBindings(*lua_);
  }
  // Script function handles are made on demand and the waiting helpers (WaitForSeconds,
  // WaitForFixedUpdate, WaitForEndOfFrame, Yield, StartCoroutine, StopCoroutine) are part of the
  // engine's Lua library, which opens when InitStart starts the state.
}

void LuaManager::InitStart() {
  if (!lua_) {
    engine::Log::Error("lua is null===================");
    return;
  }
  InitLuaPath();
  InitLuaBundle();
  lua_->Start();
  StartMain();
  StartLooper();
}

void LuaManager::InitLuaPath() { lua_->AddSearchPath(LuaLoader::DataRoot() + "lua"); }

void LuaManager::InitLuaBundle() {
  if (!loader_->bundle_mode()) return;
  for (std::string_view name : kLuaBundles) loader_->AddBundle(name);
}

void LuaManager::StartMain() {
  lua_->DoFile("Main.lua");
  engine::LuaFunction main = lua_->GetFunction("Main");
  if (main.valid()) main.Call();
  main.Release();
}

void LuaManager::StartLooper() {
  if (!loop_) loop_ = gameObject()->AddComponent<engine::LuaLooper>();
  loop_->SetState(lua_.get());
}

void LuaManager::DoFile(std::string_view filename) {
  if (lua_) lua_->DoFile(filename);
}

ScriptResults LuaManager::CallFunction(std::string_view funcName, engine::LuaArgs args) {
  if (!lua_) {
    Observe(funcName, false);
    return std::nullopt;
  }
  // Told before the call, so the observer sees it ahead of whatever the function itself causes.
  if (Observer()) Observer()(std::string(funcName), lua_->HasFunction(funcName));
  return lua_->CallFunction(funcName, args);
}

void LuaManager::LuaGC() {
  if (lua_) lua_->Collect();
}

void LuaManager::Close() {
  if (engine::LuaLooper* loop = loop_.get()) {
    loop->SetState(nullptr);
    engine::Destroy(loop);
  }
  loop_ = nullptr;
  if (lua_) lua_->Close();
  lua_.reset();
}

namespace {
// Every native-to-script call asks for the host: the answer is kept until the registry changes or the
// host is destroyed.
LuaManager* ScriptHost() {
  static uint64_t version = 0;
  static engine::Ref<engine::Component> kept;
  static LuaManager* host = nullptr;
  AppFacade& app = AppFacade::Instance();
  if (!kept || version != app.managersVersion()) {
    host = app.GetManager<LuaManager>(ManagerName::Lua);
    kept = engine::Ref<engine::Component>(host);
    version = app.managersVersion();
  }
  return kept ? host : nullptr;
}
}  // namespace

ScriptResults CallScriptMethod(std::string_view module, std::string_view func,
                               engine::LuaArgs args) {
  // The dotted name is only a key for the state's cache of interned names: joined on the stack when
  // it fits, as every name called each frame does.
  char buffer[128];
  std::string joined;
  std::string_view dotted;
  if (const size_t n = module.size() + 1 + func.size(); n <= sizeof buffer) {
    char* end = std::copy(module.begin(), module.end(), buffer);
    *end++ = '.';
    std::copy(func.begin(), func.end(), end);
    dotted = std::string_view(buffer, n);
  } else {
    joined.append(module).append(1, '.').append(func);
    dotted = joined;
  }
  LuaManager* host = ScriptHost();
  if (host == nullptr) {
    Observe(dotted, false);
    return std::nullopt;
  }
  // The manager's own path adds only the observer's notice (and the answer for a closed host).
  if (engine::LuaState* lua = host->LUASTATTE(); lua && !Observer()) return lua->CallFunction(dotted, args);
  return host->CallFunction(dotted, args);
}
