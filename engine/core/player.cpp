/*
 * Drives the engine one frame at a time: RunFrame advances the shared time state, then walks the
 * per-frame behaviour lists, resumes waiting tasks and runs the hooks of each stage in a fixed
 * order, ending with cleanup and optional pacing. Focus, pause and quit notices go out over a
 * snapshot of weak references. Shutdown is guarded by a flag, so calling it by hand and again from
 * the destructor tears down once.
 */
#include "engine/core/player.h"

#include <algorithm>

#include "engine/core/layer_mask.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

using detail::Lifecycle;
using detail::W;

namespace {
Player* g_current = nullptr;

// Enabled behaviours on objects active in a scene, as Refs: notified code may destroy objects.
std::vector<Ref<Behaviour>> LiveBehaviours() {
  std::vector<Ref<Behaviour>> out;
  for (GameObject* go : AllSceneObjects(false))
    for (Behaviour* b : go->GetComponents<Behaviour>())
      if (b->isActiveAndEnabled()) out.emplace_back(b);
  return out;
}
}  // namespace

Player::Player(std::unique_ptr<Clock> clock) : clock_(clock ? std::move(clock) : std::make_unique<SystemClock>()) {
  if (g_current) Log::Warning("A second Player was created; the newest one is Player::Current()");
  g_current = this;
  MainThread::BindCurrentThread();
  Time::Reset();
  lastReal_ = clock_->Now();
  detail::TimeStateRef().realtime = lastReal_;
}

Player::~Player() {
  Shutdown();
  // Cleared after Shutdown, so that jobs posted by quit handlers or during destruction are dropped
  // too.
  MainThread::Clear();
  Time::Reset();
  LayerMask::Reset();
  if (g_current == this) g_current = nullptr;
}

Player* Player::Current() { return g_current; }

void Player::BeginFrameTime() {
  clock_->BeginFrame();
  detail::TimeState& t = detail::TimeStateRef();
  double now = clock_->Now();
  double real = std::max(0.0, now - lastReal_);
  lastReal_ = now;
  frameStartReal_ = now;
  double capped = std::min(real, static_cast<double>(t.maximumDeltaTime));
  ++t.frameCount;
  t.realtime = now;
  t.unscaledDeltaTime = capped;
  t.unscaledTime += capped;
  // A 0.5 s frame with a cap of 0.1 and a timeScale of 2 gives unscaledDeltaTime 0.1 and deltaTime
  // 0.2.
  t.deltaTime = capped * t.timeScale;
  t.time += t.deltaTime;
}

// Catches fixedTime up with scaled time. With a step of 0.02, fixedTime 0.10 and time 0.15, it
// runs steps at 0.12 and 0.14 and leaves 0.01 for a later frame.
void Player::RunFixedSteps() {
  detail::TimeState& t = detail::TimeStateRef();
  // Tolerance so a virtual step that is an exact multiple of the fixed step runs the owed step now.
  while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-6) {
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedStep = true;
    W().frame.Run(detail::FrameLists::kFixed);
    t.inFixedStep = false;
    detail::ResumeTasks(detail::ResumePoint::FixedStep);
  }
}

void Player::RunHooks(FrameStage stage) {
  // The functions are copied first, because a hook may add or remove hooks and so change hooks_
  // while it runs. One removed during the run is still called this time.
  std::vector<std::function<void()>> due;
  for (auto& h : hooks_)
    if (h.stage == stage) due.push_back(h.fn);
  for (auto& fn : due) detail::Guard(fn);
}

void Player::SendQuit() {
  // Set before the calls, so a handler that calls Shutdown does not send the notice again.
  quitSent_ = true;
  for (auto& r : LiveBehaviours())
    if (r) Lifecycle::CallQuit(r.get());
}

void Player::EndOfFrame() {
  detail::RunDeferredDestroy();
  detail::RunPendingSceneLoad();
  MainThread::RunPending();
  // Checked after the posted jobs, so a job that calls Quit gets the notice sent in this same
  // frame.
  if (quitRequested_ && !quitSent_) SendQuit();
  RunHooks(FrameStage::FrameEnd);
}

void Player::RunFrame() {
  BeginFrameTime();  // 1
  RunHooks(FrameStage::Input);
  Lifecycle::RunStarts();                      // 2
  RunFixedSteps();                             // 3
  W().frame.Run(detail::FrameLists::kUpdate);  // 4
  detail::ResumeTasks(detail::ResumePoint::Frame);
  detail::RunInvokes();
  RunHooks(FrameStage::Animate);
  W().frame.Run(detail::FrameLists::kLate);  // 5
  RunHooks(FrameStage::Layout);              // 6
  W().frame.Run(detail::FrameLists::kGUI);
  RunHooks(FrameStage::Draw);
  detail::ResumeTasks(detail::ResumePoint::EndOfFrame);  // 7
  EndOfFrame();                                          // 8
  // The deadline counts from the frame's start, so at 60 fps the work already done is part of the
  // 1/60 s.
  if (clock_->IsReal() && targetFrameRate_ > 0)          // 9
    clock_->SleepUntil(frameStartReal_ + 1.0 / targetFrameRate_);
}

void Player::RunFrames(int n) {
  for (int i = 0; i < n; ++i) RunFrame();
}

bool Player::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    RunFrame();
    if (done()) return true;
  }
  return false;
}

void Player::SetFocus(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  for (auto& r : LiveBehaviours())
    if (r) Lifecycle::CallFocus(r.get(), focused);
}

void Player::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  for (auto& r : LiveBehaviours())
    if (r) Lifecycle::CallPause(r.get(), paused);
}

void Player::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (!quitSent_) SendQuit();
  SceneManager::DestroyAll();
  detail::ResetTasks();
  // Frees what the hooks captured, such as a PlayerInstallation token, which lets the next Claim
  // install again.
  hooks_.clear();
}

int Player::AddHook(FrameStage stage, std::function<void()> fn) {
  int id = nextHookId_++;
  hooks_.push_back({id, stage, std::move(fn)});
  return id;
}

void Player::RemoveHook(int id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

}  // namespace engine
