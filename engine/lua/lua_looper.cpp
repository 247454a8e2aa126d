/*
 * Looks up the script library's four loop functions once, in SetState, and calls them from the
 * component callbacks. Ticks go through Tick, which skips a handle that is not valid and logs a
 * LuaError instead of letting it reach the frame loop. The end of the frame is reached by a
 * coroutine that waits for it in an endless loop.
 */
#include "engine/lua/lua_looper.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/lua/lua_state.h"

namespace engine {
namespace {

template <class... A>
void Tick(const LuaFunction& fn, const A&... args) {
  if (!fn.valid()) return;
  try {
    fn.Call(args...);
  } catch (const LuaError& e) {
    Log::Error(e.what());
  }
}

}  // namespace

LuaLooper::~LuaLooper() { Release(); }

void LuaLooper::Release() {
  update_.Release();
  late_.Release();
  fixed_.Release();
  end_.Release();
  update_ = late_ = fixed_ = end_ = LuaFunction();
}

void LuaLooper::SetState(LuaState* lua) {
  Release();
  lua_ = lua;
  if (!lua) return;
  update_ = lua->GetFunction("EngineLoop.Update");
  late_ = lua->GetFunction("EngineLoop.LateUpdate");
  fixed_ = lua->GetFunction("EngineLoop.FixedUpdate");
  end_ = lua->GetFunction("EngineLoop.EndOfFrame");
  if (!update_.valid()) Log::Error("LuaLooper: the engine Lua library is not open (EngineLoop.Update missing)");
  StartEndOfFrame();
}

void LuaLooper::StartEndOfFrame() {
  if (!end_.valid() || !isActiveAndEnabled()) return;
  // SetState and OnEnable both come here; stopping the earlier task keeps EndOfFrame from being
  // called twice a frame.
  if (end_task_) StopCoroutine(end_task_);
  end_task_ = StartCoroutine(EndOfFrameLoop());
}

Task LuaLooper::EndOfFrameLoop() {
  for (;;) {
    WaitForEndOfFrame wait;
    co_await wait;
    Tick(end_);
  }
}

// Deactivation stopped the end-of-frame task; it comes back with the object.
void LuaLooper::OnEnable() { StartEndOfFrame(); }
void LuaLooper::FixedUpdate() { Tick(fixed_, Time::fixedDeltaTime()); }
void LuaLooper::Update() { Tick(update_, Time::deltaTime(), Time::unscaledDeltaTime()); }
void LuaLooper::LateUpdate() { Tick(late_); }
void LuaLooper::OnDestroy() { Release(); }

}  // namespace engine
