#include "engine/anim/tween_runner.h"

#include <algorithm>

#include "engine/core/player.h"
#include "engine/core/player_installation.h"
#include "engine/core/time.h"

namespace engine {
namespace {

struct RunnerState {
  std::vector<TweenPtr> tweens;
  bool updating = false;
  bool finished = false;  // some tween in the list stopped since the last compaction
  // When the Player drops its hooks, the tweens are killed.
  PlayerInstallation installed;
};
RunnerState& S() {
  static RunnerState s;
  return s;
}

void Compact() {
  S().finished = false;
  std::erase_if(S().tweens, [](const TweenPtr& t) { return !t->IsActive(); });
}

void EnsureInstalled() {
  Player* p = Player::Current();
  if (!p) return;
  std::shared_ptr<int> token = S().installed.Claim(*p, [] { TweenRunner::KillAll(); });
  if (!token) return;
  p->AddHook(FrameStage::Animate, [token] { TweenRunner::Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
}

}  // namespace

void TweenRunner::Add(TweenPtr t) {
  if (!t) return;
  EnsureInstalled();
  S().tweens.push_back(std::move(t));
}

void TweenRunner::KillAll() {
  RunnerState& s = S();
  // Indexed: a kill releases callbacks, whose captures' destructors may add tweens.
  for (size_t i = 0; i < s.tweens.size(); ++i) s.tweens[i]->Kill();
  if (!s.updating) Compact();
}

int TweenRunner::ActiveCount() {
  return static_cast<int>(
      std::count_if(S().tweens.begin(), S().tweens.end(), [](const TweenPtr& t) { return t->IsActive(); }));
}

void TweenRunner::Update(float deltaTime, float unscaledDeltaTime) {
  RunnerState& s = S();
  if (s.updating) return;
  s.updating = true;
  const size_t n = s.tweens.size();  // tweens added by callbacks wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    // A raw pointer suffices: nothing leaves the list while updating (KillAll defers its compaction), so
    // the list's own reference keeps the tween alive through its callbacks, even if an Add reallocates.
    Tween* t = s.tweens[i].get();
    t->Step(t->unscaled() ? unscaledDeltaTime : deltaTime);
  }
  s.updating = false;
  // The steady state (nothing finished since the last compaction) skips a second walk over every tween.
  if (s.finished) Compact();
}

void TweenRunner::NoteFinished() { S().finished = true; }

}  // namespace engine
