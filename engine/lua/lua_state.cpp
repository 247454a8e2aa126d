/*
 * Builds a Lua state, routes its script loading through a LuaFileSource and turns script errors
 * into C++ exceptions. The constructor wires the context and core, opens the libraries and then
 * replaces the package searchers; after that require, dofile, loadfile and DoFile share
 * LoadScript. The registry holds the message handler, the context and the LuaState under fixed
 * keys, so plain C functions can find them from a lua_State. Protected calls put the handler
 * beneath the function; it appends a traceback to the message, and ThrowScriptError splits the two
 * again for LuaError.
 */
#include "engine/lua/lua_state.h"

#include <cstring>

#include "engine/core/log.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
}

namespace engine {
namespace {

// Only the addresses of these variables matter: as light userdata they are registry keys that no
// other code can hit by chance.
char kTracebackKey;
char kContextKey;
char kStateKey;

constexpr const char* kTracebackMark = "\nstack traceback:";

// Runs as the message handler, while the failed frames are still on the stack; after lua_pcall
// returns there would be nothing left to trace. An error value that is not text goes through its
// __tostring, or is described by its type.
int Traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))
      msg = lua_tostring(L, -1);
    else
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, msg, 1);
  return 1;
}

LuaState* StateOf(lua_State* L) {
  lua_pushlightuserdata(L, &kStateKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* s = static_cast<LuaState*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return s;
}

enum LoadStatus { kLoaded, kNotFound, kBroken };

// Loads a script through the file source: pushes the chunk, or a message.
LoadStatus LoadScript(lua_State* L, const char* name) {
  // Each way out leaves one value on top: the chunk for kLoaded, a message otherwise. C++
  // exceptions from the reader end here as kBroken, so they do not pass through Lua frames.
  LuaState* state = StateOf(L);
  LoadStatus status = kNotFound;
  try {
    std::optional<std::string> text = state->files().ReadFile(name);
    if (text) {
      // The "@" tells Lua that the chunk name is a file name, so "Logic.Network" shows up in
      // errors and tracebacks as Logic/Network.lua.
      std::string chunk = "@" + LuaFileSource::ModulePath(name) + ".lua";
      status = luaL_loadbuffer(L, text->data(), text->size(), chunk.c_str()) == 0 ? kLoaded : kBroken;
    }
  } catch (const std::exception& e) {
    lua_pushfstring(L, "cannot read %s: %s", name, e.what());
    return kBroken;
  }
  if (status == kNotFound) lua_pushfstring(L, "cannot open %s", name);
  return status;
}

// package.loaders entry: the chunk, or a message for require's list.
int SearchScript(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  switch (LoadScript(L, name)) {
    case kLoaded: return 1;
    case kNotFound: lua_pushfstring(L, "\n\tno script '%s' in the file source", name); return 1;
    case kBroken: break;
  }
  // Raised, not returned, so that require stops with the compile error instead of reporting the
  // module as not found.
  return lua_error(L);
}

int DoFileFn(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  if (LoadScript(L, name) != kLoaded) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  // The name still sits in slot 1, below the results: a script returning two values leaves a top
  // of 3, so 2 is returned.
  return lua_gettop(L) - 1;
}

int LoadFileFn(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  if (LoadScript(L, name) == kLoaded) return 1;
  // Failure is returned as nil plus the message, in that order, and nothing is raised.
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

const char* ArgText(lua_State* L) {
  // The script-side tostring is called so that __tostring is honoured. The result stays on the
  // stack, which keeps the returned text alive until the calling C function returns.
  lua_getglobal(L, "tostring");
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  const char* s = lua_tostring(L, -1);
  return s ? s : "";
}
int DebugLog(lua_State* L) {
  Log::Info(ArgText(L));
  return 0;
}
int DebugLogWarning(lua_State* L) {
  Log::Warning(ArgText(L));
  return 0;
}
int DebugLogError(lua_State* L) {
  Log::Error(ArgText(L));
  return 0;
}

int IsAliveFn(lua_State* L) {
  auto* c = detail::UpContext(L);
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  detail::UdHeader* h = detail::ToUd(c, L, 1);
  // A value for which ToUd gives no header counts as alive; an object is alive as long as
  // UdPointer still yields a pointer.
  lua_pushboolean(L, !h || detail::UdPointer(c, h, h->class_id) != nullptr);
  return 1;
}

void SplitError(const char* text, std::string& message, std::string& traceback) {
  std::string s = text ? text : "(no error message)";
  // The last mark is used, so a message that itself quotes a traceback keeps it. For "boom\nstack
  // traceback:..." the mark is at 4: the message is "boom" and the traceback starts at 5, without
  // the newline that LuaError puts back.
  auto at = s.rfind(kTracebackMark);
  if (at == std::string::npos) {
    message = std::move(s);
    return;
  }
  message = s.substr(0, at);
  traceback = s.substr(at + 1);
}

}  // namespace

void LuaPCall(lua_State* L, int nargs, int nresults) {
  // With two arguments and a top of 5 the function is in slot 3. The handler is inserted there and
  // the function moves to 4; removing the handler afterwards brings the results, or the error
  // message, down to slot 3.
  const int fn = lua_gettop(L) - nargs;
  lua_pushlightuserdata(L, &kTracebackKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_insert(L, fn);
  const int status = lua_pcall(L, nargs, nresults, fn);
  lua_remove(L, fn);
  if (status != 0) ThrowScriptError(L);
}

void PushMessageHandler(lua_State* L) {
  lua_pushlightuserdata(L, &kTracebackKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

void ThrowScriptError(lua_State* L) {
  std::string message, traceback;
  // The text belongs to Lua, so it is copied into the two strings before the pop.
  SplitError(lua_tostring(L, -1), message, traceback);
  lua_pop(L, 1);
  throw LuaError(std::move(message), std::move(traceback));
}

namespace detail {
LuaContext* ContextOf(lua_State* L) {
  lua_pushlightuserdata(L, &kContextKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* c = static_cast<LuaContext*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return c;
}
}  // namespace detail

namespace {
std::vector<LuaState*>& OpenStates() {
  static std::vector<LuaState*> states;
  return states;
}
}  // namespace

// The most recently opened state that is still open; closing it makes the one opened before it
// current again.
LuaState* LuaState::Running() { return OpenStates().empty() ? nullptr : OpenStates().back(); }

bool LuaState::Exposes(std::string_view className, std::string_view operation) const {
  for (const auto& info : ctx_->classes) {
    if (!info || info->name != className) continue;
    // An empty operation asks only whether the class is there.
    return operation.empty() || info->doc.functions.contains(std::string(operation));
  }
  return false;
}

LuaState::LuaState() : ctx_(std::make_unique<detail::LuaContext>()), core_(std::make_shared<detail::LuaCore>()) {
  L_ = luaL_newstate();
  if (!L_) throw std::runtime_error("cannot create a Lua state");
  ctx_->L = L_;
  ctx_->owner = this;
  ctx_->core = core_;
  core_->L = L_;
  core_->ctx = ctx_.get();
  // Needs the context and core set above, since it stores them in the registry and writes
  // handler_ref. InstallLoader edits the package table and so comes after it. The state joins the
  // open list last, so Running does not return a half-built one.
  OpenLibraries();
  InstallLoader();
  lua_settop(L_, 0);
  OpenStates().push_back(this);
}

LuaState::~LuaState() { Close(); }

void LuaState::Close() {
  // Makes a second Close, or the destructor after a Close, do nothing.
  if (!L_) return;
  std::erase(OpenStates(), this);
  core_->L = nullptr;  // handles go inert before their userdata and references disappear
  lua_close(L_);
  L_ = nullptr;
  ctx_->L = nullptr;
}

void LuaState::OpenLibraries() {
  luaL_openlibs(L_);  // includes bit, jit and ffi
  lua_pushcfunction(L_, luaopen_lpeg);
  lua_call(L_, 0, 0);

  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "preload");
  // Registered under preload, so the module is opened only when a script first requires it.
  lua_pushcfunction(L_, luaopen_cjson);
  lua_setfield(L_, -2, "cjson");
  lua_pushcfunction(L_, luaopen_cjson_safe);
  lua_setfield(L_, -2, "cjson.safe");
  lua_pop(L_, 2);

  lua_pushlightuserdata(L_, &kTracebackKey);
  lua_pushcfunction(L_, Traceback);
  // The handler is stored twice: this copy under an integer reference for CallFunction, the other
  // under kTracebackKey for LuaPCall.
  lua_pushvalue(L_, -1);
  core_->handler_ref = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_rawset(L_, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L_, &kContextKey);
  lua_pushlightuserdata(L_, ctx_.get());
  lua_rawset(L_, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L_, &kStateKey);
  lua_pushlightuserdata(L_, this);
  lua_rawset(L_, LUA_REGISTRYINDEX);

  lua_newtable(L_);  // identity cache, weak values
  lua_newtable(L_);
  lua_pushliteral(L_, "v");
  lua_setfield(L_, -2, "__mode");
  lua_setmetatable(L_, -2);
  ctx_->cache_ref = luaL_ref(L_, LUA_REGISTRYINDEX);

  lua_newtable(L_);
  const luaL_Reg debug_fns[] = {{"Log", DebugLog}, {"LogWarning", DebugLogWarning}, {"LogError", DebugLogError}};
  for (const luaL_Reg& r : debug_fns) {
    lua_pushcfunction(L_, r.func);
    lua_setfield(L_, -2, r.name);
  }
  lua_setglobal(L_, "Debug");
  lua_pushlightuserdata(L_, ctx_.get());
  lua_pushcclosure(L_, IsAliveFn, 1);
  lua_setglobal(L_, "IsAlive");
}

void LuaState::InstallLoader() {
  lua_getglobal(L_, "package");
  lua_pushliteral(L_, "");
  lua_setfield(L_, -2, "path");
  lua_pushliteral(L_, "");
  lua_setfield(L_, -2, "cpath");
  lua_getfield(L_, -1, "loaders");
  // Keep preload first, then our source; drop the path and C searchers.
  lua_rawgeti(L_, -1, 1);
  // The stack holds package, loaders and the preload searcher. The new table is slipped under the
  // searcher so that rawseti can store it; package is then at -3.
  lua_newtable(L_);
  lua_insert(L_, -2);
  lua_rawseti(L_, -2, 1);
  lua_pushcfunction(L_, SearchScript);
  lua_rawseti(L_, -2, 2);
  lua_setfield(L_, -3, "loaders");
  lua_pop(L_, 2);
  lua_pushcfunction(L_, DoFileFn);
  lua_setglobal(L_, "dofile");
  lua_pushcfunction(L_, LoadFileFn);
  lua_setglobal(L_, "loadfile");
}

LuaFileSource& LuaState::files() {
  // Decided anew at each load, so a source installed later with SetCurrent is used from the next
  // script on.
  if (source_) return *source_;
  if (LuaFileSource* current = LuaFileSource::Current()) return *current;
  return own_source_;
}

void LuaState::CheckOpen() const {
  if (!L_) throw LuaError("the Lua state is closed", "");
}

void LuaState::Start() {
  CheckOpen();
  LuaStackGuard guard(L_);
  // Going through require means that a second Start finds the module in package.loaded and does
  // not run it again.
  lua_getglobal(L_, "require");
  lua_pushliteral(L_, "Engine.Init");
  LuaPCall(L_, 1, 0);
}

void LuaState::DoString(std::string_view code, std::string_view chunk_name) {
  CheckOpen();
  LuaStackGuard guard(L_);
  std::string name(chunk_name);
  if (luaL_loadbuffer(L_, code.data(), code.size(), name.c_str()) != 0) {
    // Copied before the throw, because the guard drops Lua's string while the exception passes. No
    // script frame ran, so there is no traceback.
    std::string message = lua_tostring(L_, -1);
    throw LuaError(std::move(message), "");
  }
  LuaPCall(L_, 0, 0);
}

void LuaState::DoFile(std::string_view name) {
  CheckOpen();
  LuaStackGuard guard(L_);
  std::string n(name);
  if (LoadScript(L_, n.c_str()) != kLoaded) {
    std::string message = lua_tostring(L_, -1);
    throw LuaError(std::move(message), "");
  }
  LuaPCall(L_, 0, 0);
}

namespace {
// Pushes the value at a dotted global name (nil when a step is missing); raw lookups, so nothing runs.
// The tables passed on the way stay below it (callers restore the stack). `push(i, part)` pushes the
// key of step i.
// `base` is the stack top on entry; the value ends at base + steps.
template <class PushKey>
void PushPath(lua_State* L, int base, size_t steps, PushKey push) {
  // For "EngineLoop.Update" with base 4, the first lookup puts the EngineLoop table in slot 5, and
  // the second reads from slot 5 and leaves the function in slot 6.
  int table = LUA_GLOBALSINDEX;
  for (size_t i = 0;; ++i) {
    push(i);
    lua_rawget(L, table);
    if (i + 1 == steps) return;
    // When an early step is missing, the nil may lie below base + steps, so callers test the top
    // of the stack before they rely on that position.
    if (lua_type(L, -1) != LUA_TTABLE) {
      lua_pushnil(L);
      return;
    }
    table = base + static_cast<int>(i) + 1;
  }
}

std::vector<std::string_view> SplitDotted(std::string_view dotted) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Empty parts are kept: "a..b" gives "a", "" and "b". The parts are views into the argument,
  // which must outlive them.
  for (size_t dot; (dot = dotted.find('.', start)) != std::string_view::npos; start = dot + 1)
    parts.push_back(dotted.substr(start, dot - start));
  parts.push_back(dotted.substr(start));
  return parts;
}

void PushDotted(lua_State* L, std::string_view dotted) {
  std::vector<std::string_view> parts = SplitDotted(dotted);
  PushPath(L, lua_gettop(L), parts.size(), [&](size_t i) { lua_pushlstring(L, parts[i].data(), parts[i].size()); });
}

constexpr size_t kCallNames = 32;

void WarnMissing(std::string_view dotted) { Log::Warning("Lua function not found: " + std::string(dotted)); }
}  // namespace

LuaFunction LuaState::GetFunction(std::string_view dotted) const {
  CheckOpen();
  LuaStackGuard guard(L_);
  PushDotted(L_, dotted);
  return LuaFunction::At(ctx_.get(), L_, -1);
}

bool LuaState::HasFunction(std::string_view dotted) const {
  CheckOpen();
  LuaStackGuard guard(L_);
  PushDotted(L_, dotted);
  return lua_isfunction(L_, -1);
}

// Keeps the parts of recent names as registry references to their strings, so a repeated call
// pushes its keys without making the strings again.
const std::vector<int>& LuaState::CallNameParts(std::string_view dotted) {
  for (const CallName& n : call_names_)
    if (n.dotted == dotted) return n.parts;
  CallName* slot;
  if (call_names_.size() < kCallNames) {
    call_names_.reserve(kCallNames);  // a slot never moves while a call that found it runs
    slot = &call_names_.emplace_back();
  } else {
    // Once 32 names are held, slots are reused in turn: the 33rd name takes slot 0 and the 34th
    // slot 1. The old references are released first, or their strings would stay in the registry.
    slot = &call_names_[next_call_name_++ % kCallNames];
    for (int ref : slot->parts) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
    slot->parts.clear();
  }
  slot->dotted.assign(dotted);
  for (std::string_view part : SplitDotted(dotted)) {
    lua_pushlstring(L_, part.data(), part.size());
    slot->parts.push_back(luaL_ref(L_, LUA_REGISTRYINDEX));
  }
  return slot->parts;
}

std::optional<LuaResults> LuaState::CallFunction(std::string_view dotted, LuaArgs args) {
  CheckOpen();
  // The one object returned, so it is built in the caller's place; made engaged, as most calls find
  // their function (an empty optional would be zeroed in full first).
  std::optional<LuaResults> out(std::in_place);
  // Straight on the stack: no handle is made for a call that happens once.
  LuaStackGuard guard(L_);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, core_->handler_ref);  // below the function, as LuaFunction::Call
  const std::vector<int>& parts = CallNameParts(dotted);
  const int handler = guard.top() + 1;
  PushPath(L_, handler, parts.size(), [&](size_t i) { lua_rawgeti(L_, LUA_REGISTRYINDEX, parts[i]); });
  if (lua_type(L_, -1) != LUA_TFUNCTION) {
    WarnMissing(dotted);
    out.reset();
    return out;
  }
  // With an empty stack the handler is in slot 1, the EngineLoop table in 2 and Update in 3, which
  // is 1 + 2 parts. Results replace the function from that slot up. It is computed before the call
  // because a nested CallFunction may refill the slot that parts refers to.
  const int fn = handler + static_cast<int>(parts.size());
  if (!lua_checkstack(L_, static_cast<int>(args.size()) + 8)) throw LuaError("too many arguments", "");
  // Numbers, the common arguments and results, go straight across; the rest through their conversions.
  for (const LuaValue& a : args) {
    if (a.is_number())
      lua_pushnumber(L_, a.AsNumber());
    else
      a.Push(ctx_.get(), L_);
  }
  if (lua_pcall(L_, static_cast<int>(args.size()), LUA_MULTRET, handler) != 0) ThrowScriptError(L_);
  const int last = lua_gettop(L_);
  for (int i = fn; i <= last; ++i) {
    // The type is tested first because lua_tonumber would also turn a numeric string such as "12"
    // into a number.
    if (lua_type(L_, i) == LUA_TNUMBER)
      out->emplace_back(static_cast<double>(lua_tonumber(L_, i)));
    else
      out->emplace_back(LuaValue::At(ctx_.get(), L_, i));
  }
  return out;
}

void LuaState::Collect() {
  if (L_) lua_gc(L_, LUA_GCCOLLECT, 0);
}

std::vector<std::string> LuaState::LiveHandles() const {
  std::vector<std::string> out;
  // LuaRef::At records a description only in builds without NDEBUG. Copies of a handle share one
  // entry.
  for (const auto& [handle, where] : core_->live) out.push_back(where);
  return out;
}

}  // namespace engine
