// LuaLooper: the component that forwards the frame loop to the engine's Lua library.
//
// Each fixed step calls EngineLoop.FixedUpdate(fixedDeltaTime), each frame EngineLoop.Update(deltaTime,
// unscaledDeltaTime) and EngineLoop.LateUpdate(), and at the end of the frame EngineLoop.EndOfFrame();
// scripts subscribe to UpdateEvent / LateUpdateEvent / FixedUpdateEvent and their script tasks resume
// from these ticks. A script error in a tick is logged and the next tick runs as usual.
//
// Lifetime: attach to the host's object, then SetState. The looper holds handles on the state, which
// go inert when the state closes first. Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/lua/lua_handle.h"

namespace engine {

class LuaState;

class LuaLooper : public Behaviour {
 public:
  LuaLooper() = default;
  ~LuaLooper() override;

  // Looks up the EngineLoop entry points of `lua` (the library must be open); null detaches.
  void SetState(LuaState* lua);
  LuaState* state() const { return lua_; }

 protected:
  void OnEnable() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Task EndOfFrameLoop();
  void StartEndOfFrame();
  void Release();

  LuaState* lua_ = nullptr;
  LuaFunction update_, late_, fixed_, end_;
  Coroutine end_task_;
};

}  // namespace engine
