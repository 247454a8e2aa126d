// Player: runs frames. One per process, reachable with Player::Current(); tests make their own with a
// VirtualClock and destroy it, which empties the scene and resets Time, tasks and timed calls.
//
// Order inside RunFrame() (fixed; everything the engine and framework do per frame hangs off it):
//   1. advance time (Time::frameCount, deltas, scaled time); FrameStage::Input hooks (poll input)
//   2. Start of behaviours that became enabled and active since the last frame
//   3. fixed steps (Time::fixedDeltaTime each, as many as scaled time owes, capped by maximumDeltaTime):
//      FixedUpdate, then tasks waiting for the fixed step
//   4. Update; tasks waiting for the next frame, a time, a predicate or an operation; timed calls (Invoke);
//      FrameStage::Animate hooks (tweens: after everything that starts or kills them this frame, before
//      LateUpdate and layout, which then see this frame's values)
//   5. LateUpdate
//   6. FrameStage::Layout hooks (dirty UI layout, meshes); OnGUI; FrameStage::Draw hooks
//   7. tasks waiting for the end of the frame
//   8. deferred destruction (Destroy), a pending LoadScene, main-thread jobs posted from other threads,
//      then the quit notification when Quit() was asked; FrameStage::FrameEnd hooks
//   9. frame pacing to the target frame rate, only when the clock is real
// Lists are walked over a snapshot: behaviours enabled during a walk join from the next walk (and a new
// one only after its Start at step 2 of the next frame); ones disabled or destroyed are skipped at once.
// Main thread only, except Post().
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/main_thread.h"
#include "engine/core/task.h"

namespace engine {

enum class FrameStage { Input, Animate, Layout, Draw, FrameEnd };

class Player {
 public:
  // A null clock means the system clock. Binds the calling thread as the main thread.
  explicit Player(std::unique_ptr<Clock> clock = nullptr);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The live Player, or null.
  static Player* Current();
  // Thread-safe: runs `job` on the main thread at step 8 of the next frame.
  static void Post(MainThread::Job job) { MainThread::Post(std::move(job)); }

  void RunFrame();
  void RunFrames(int n);
  // Runs frames until `done()` holds (checked after each frame) or `maxFrames` ran. True when done.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);

  Clock& clock() { return *clock_; }
  int targetFrameRate() const { return targetFrameRate_; }
  // <= 0: no pacing.
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Tell enabled active behaviours (OnApplicationFocus / OnApplicationPause) when the state changes.
  void SetFocus(bool focused);
  bool focused() const { return focused_; }
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  // Asks to stop: OnApplicationQuit reaches every enabled active behaviour at step 8; the host loop
  // stops running frames once quitRequested().
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // OnApplicationQuit (once, when not sent yet), then every object destroyed, tasks and timed calls
  // dropped. The destructor calls it.
  void Shutdown();

  // Runs `fn` at that stage of every frame, in the order added. Returns an id for RemoveHook.
  int AddHook(FrameStage stage, std::function<void()> fn);
  void RemoveHook(int id);

  // A task owned by the frame loop (same as engine::StartTask).
  Coroutine StartTask(Task task) { return engine::StartTask(std::move(task)); }

 private:
  void BeginFrameTime();
  void RunFixedSteps();
  void RunHooks(FrameStage stage);
  void EndOfFrame();
  void SendQuit();

  std::unique_ptr<Clock> clock_;
  double lastReal_ = 0;
  double frameStartReal_ = 0;
  int targetFrameRate_ = -1;
  bool focused_ = true;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool quitSent_ = false;
  bool shutDown_ = false;
  struct Hook {
    int id;
    FrameStage stage;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;
};

}  // namespace engine
