// LuaState: the script host's Lua virtual machine (LuaJIT) with our binding layer.
//
// Opens LuaJIT's standard libraries (base, package, table, string, math, io, os, debug, bit, jit, ffi) and
// "lpeg"; "cjson" and "cjson.safe" resolve through require without a file. `require`, `dofile` and
// `loadfile` read scripts through the file source (LuaFileSource), never from package.path.
// Scripts also get `Debug.Log/LogWarning/LogError` (to engine::Log) and `IsAlive(v)` (false for nil and
// for destroyed engine objects).
//
// Every native entry into Lua goes through LuaPCall with the traceback handler kept in the registry;
// script errors reach native callers as LuaError, and the stack top is restored after every call.
//
// Lifetime: closing (or destroying) the state marks its core dead, so LuaFunction handles that outlive
// it become inert; running code on a closed state throws LuaError. Main thread only.
#pragma once
#include <lua.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_context.h"
#include "engine/lua/lua_file_source.h"
#include "engine/lua/lua_handle.h"
#include "engine/lua/lua_types.h"
#include "engine/lua/lua_value.h"

namespace engine {

class LuaState {
 public:
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* L() const { return L_; }
  // The most recently made state that is still open (the script host's), or null.
  static LuaState* Running();
  // Whether a class of that script name is registered here and, when `operation` is not empty, offers
  // an operation (method, static or constructor, inherited ones included) of that name.
  bool Exposes(std::string_view className, std::string_view operation) const;
  detail::LuaContext& context() { return *ctx_; }
  bool closed() const { return L_ == nullptr; }
  void Close();

  // Opens the engine's Lua library (value types, events, script tasks) by requiring "Engine.Init".
  void Start();

  // Runs a chunk; throws LuaError on a compile or runtime error.
  void DoString(std::string_view code, std::string_view chunk_name = "=(string)");
  // Runs a script by module path ("Logic/Network", "Main.lua") from the file source; throws LuaError
  // when it is missing or fails.
  void DoFile(std::string_view name);

  // The global function at a dotted name ("Game.OnInitOK"); empty when missing or not a function.
  LuaFunction GetFunction(std::string_view dotted) const;
  // A function at the dotted name (raw lookups; no script code runs).
  bool HasFunction(std::string_view dotted) const;
  // Calls the global function at a dotted name with every result; nothing (after a logged warning) when
  // it is missing. Throws LuaError when the script fails.
  std::optional<LuaResults> CallFunction(std::string_view dotted, LuaArgs args);

  // The file source in use: the one set here, else the process-wide one, else the state's own.
  LuaFileSource& files();
  void SetFileSource(LuaFileSource* source) { source_ = source; }
  void AddSearchPath(std::string dir) { files().AddSearchPath(std::move(dir)); }

  void Collect();  // one full collection cycle

  // Script function handles and references not yet released (the test suite checks none leak).
  int LiveHandleCount() const { return core_->live_handles; }
  // Where each live handle's function was defined; filled in debug builds only.
  std::vector<std::string> LiveHandles() const;

 private:
  void CheckOpen() const;  // throws LuaError once closed
  void OpenLibraries();
  void InstallLoader();

  // The registry refs of the interned parts of a dotted name, kept for the last few names called.
  const std::vector<int>& CallNameParts(std::string_view dotted);

  // Native-to-script calls repeat a few names every frame; their interned strings are pushed from the
  // registry instead of being hashed again. Strings are values, so a script that replaces the function
  // is still seen.
  struct CallName {
    std::string dotted;
    std::vector<int> parts;
  };
  std::vector<CallName> call_names_;
  size_t next_call_name_ = 0;

  lua_State* L_ = nullptr;
  std::unique_ptr<detail::LuaContext> ctx_;
  std::shared_ptr<detail::LuaCore> core_;
  LuaFileSource own_source_;
  LuaFileSource* source_ = nullptr;
};

}  // namespace engine
