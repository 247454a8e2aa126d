// Internal: the process-wide state behind the scene, lifecycle and frame lists. Not for use outside
// engine/core; everything here is reached through the public headers.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine::detail {

// Errors inside engine callbacks are logged and the frame goes on.
template <class F>
void Guard(F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(e.what());
  } catch (...) {
    Log::Error("unknown exception in an engine callback");
  }
}

// The per-frame lists. Entries are nulled on removal and compacted after a walk, so a behaviour may be
// removed (or destroyed) while a list is being walked.
struct FrameLists {
  enum Kind { kFixed = 0, kUpdate = 1, kLate = 2, kGUI = 3, kCount = 4 };
  std::vector<Behaviour*> lists[kCount];
  int holes[kCount] = {};
  int walking = 0;

  void Add(Behaviour* b);
  void Remove(Behaviour* b);
  // Calls the list's callback on every entry present when the walk began.
  void Run(Kind k);
  void Compact();
  void Clear();

 private:
  template <void (Behaviour::*Fn)()>
  static void Walk(std::vector<Behaviour*>& list);
};

struct Invoke {
  Ref<Behaviour> target;
  const Behaviour* owner;  // for cancelling without touching a destroyed target
  std::string method;
  double at;
  double rate;
  uint64_t epoch;
};

// Calls into Behaviour's protected lifecycle and the object tree's private parts.
struct Lifecycle {
  // The subtree under `go` changed from `wasActive` in hierarchy to its current state.
  static void HierarchyChanged(GameObject* go, bool wasActive);
  static void Attach(GameObject* go, Component* c);
  static void EnableChanged(Behaviour* b);
  static void DestroyObjectNow(GameObject* go);
  static void DestroyComponentNow(Component* c);
  static void RunStarts();
  static void CallFocus(Behaviour* b, bool on) {
    Guard([&] { b->OnApplicationFocus(on); });
  }
  static void CallPause(Behaviour* b, bool on) {
    Guard([&] { b->OnApplicationPause(on); });
  }
  static void CallQuit(Behaviour* b) {
    Guard([&] { b->OnApplicationQuit(); });
  }
  static bool LiveEnabled(const Behaviour* b) { return b->live_enabled_; }
  static void SkipList(Behaviour* b, FrameLists::Kind k);
  static void SetScene(GameObject* root, Scene* s) { root->scene_ = s; }
  static std::vector<GameObject*>& Roots(Scene& s) { return s.roots_; }
  static void SetSceneName(Scene& s, std::string n) { s.name_ = std::move(n); }
  // A root outside every scene, owned by the caller (clones under construction).
  static GameObject* NewDetached(std::string name) { return new GameObject(std::move(name)); }
  static std::vector<std::unique_ptr<Component>>& Components(GameObject* go) { return go->components_; }
  static void NotifyParentChanged(Transform* t);
  static void NotifyChildrenChanged(Transform* t);

 private:
  static void Enable(Behaviour* b);
  static void Disable(Behaviour* b);
  static void Activate(GameObject* go);
  static void Deactivate(GameObject* go);
  static void SendDestroy(GameObject* go);
};

struct World {
  Scene active;
  Scene ddol;
  FrameLists frame;
  std::vector<Ref<Behaviour>> pendingStart;
  struct Doomed {
    Ref<Object> obj;
    double at;
  };
  std::vector<Doomed> pendingDestroy;
  std::vector<Invoke> invokes;
  uint64_t epoch = 1;  // bumped at the start of each resume pass; waits made during a pass skip it
  std::string pendingScene;
  bool hasPendingScene = false;
  std::map<std::string, SceneManager::Builder, std::less<>> scenes;
  std::function<SceneManager::Builder(const std::string&)> provider;
  std::vector<std::pair<int, std::function<void(Scene&)>>> sceneLoaded;
  int nextCallbackId = 1;

  World();
};
World& W();

// Step helpers used by the Player.
void RunInvokes();
void RunDeferredDestroy();
void RunPendingSceneLoad();
void ForgetInvokesOf(const Behaviour* b);

// Task scheduler (task.cpp).
enum class ResumePoint { Frame, FixedStep, EndOfFrame };
void ResumeTasks(ResumePoint p);
void StopTasksOf(const Behaviour* b);
Coroutine StartOwnedTask(Behaviour* owner, Task task, std::string method);
void StopTasksNamed(const Behaviour* b, std::string_view method);
void ResetTasks();
size_t TaskCount();

// Registers the engine's own types (Transform, Behaviour, math value types...).
void RegisterCoreTypes();

}  // namespace engine::detail
