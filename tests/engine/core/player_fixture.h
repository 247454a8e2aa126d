// A Player on a virtual clock (0.02 s per frame, equal to the fixed step) and a shared event trace.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine::testing {

// A static inside an inline function is one object for the whole program, so each file including
// this header shares the same trace. It is created on first use.
inline std::vector<std::string>& Trace() {
  static std::vector<std::string> t;
  return t;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Trace().clear();
    // The pointer to the clock is saved before ownership passes to the player.
    auto c = std::make_unique<VirtualClock>(0.02);
    clock = c.get();
    player = std::make_unique<Player>(std::move(c));
  }
  void TearDown() override {
    // The player goes before the trace is cleared, so events recorded while it is torn down do not
    // reach the next test.
    player.reset();
    Trace().clear();
  }
  // Returns the events so far and leaves the trace empty for the next check.
  std::vector<std::string> TakeTrace() { return std::exchange(Trace(), {}); }

  std::unique_ptr<Player> player;
  // Borrowed from the player; valid only while the player lives.
  VirtualClock* clock = nullptr;
};

// Records every lifecycle call as "<object name>.<call>".
class Recorder : public Behaviour {
 public:
  void Log(const char* what) { Trace().push_back(name() + "." + what); }

 protected:
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
  void OnApplicationFocus(bool f) override { Log(f ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationPause(bool p) override { Log(p ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationQuit() override { Log("Quit"); }
};

using Events = std::vector<std::string>;

}  // namespace engine::testing
