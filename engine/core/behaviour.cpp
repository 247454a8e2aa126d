/*
 * Connects a behaviour to the lifecycle, coroutine and timed-call code. Enable changes and the
 * empty frame callbacks go to Lifecycle, and tasks are started and stopped by owner. Timed calls
 * are entries in the world's invokes list: InvokeRepeating appends them, cancelling clears their
 * owner, and RunInvokes calls the due ones and erases the cancelled ones. Methods given by name
 * are looked up in the type registry, so only registered ones can be used.
 */
#include "engine/core/behaviour.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

using detail::Lifecycle;
using detail::W;

Behaviour::~Behaviour() {
  // Safety net for deletion paths that skip DestroyImmediate (a whole tree torn down at exit).
  W().frame.Remove(this);
  detail::StopTasksOf(this);
  detail::ForgetInvokesOf(this);
}

void Behaviour::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  Lifecycle::EnableChanged(this);
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject() && gameObject()->activeInHierarchy() && Lifecycle::LiveEnabled(this);
}

// The empty base versions take the behaviour off their frame list: it has no override.
void Behaviour::FixedUpdate() { Lifecycle::SkipList(this, detail::FrameLists::kFixed); }
void Behaviour::Update() { Lifecycle::SkipList(this, detail::FrameLists::kUpdate); }
void Behaviour::LateUpdate() { Lifecycle::SkipList(this, detail::FrameLists::kLate); }
void Behaviour::OnGUI() { Lifecycle::SkipList(this, detail::FrameLists::kGUI); }

namespace {
bool CanRunTasks(const Behaviour* b) {
  if (b->gameObject() && b->gameObject()->activeInHierarchy()) return true;
  Log::Error("Coroutine couldn't be started because the the game object '" + b->name() + "' is inactive!");
  return false;
}

const MethodInfo* FindMethod(const Behaviour* b, std::string_view method) {
  const TypeInfo* t = TypeRegistry::OfObject(*b);
  return t ? t->FindMethod(method) : nullptr;
}

std::string TypeName(const Behaviour* b) {
  const TypeInfo* t = TypeRegistry::OfObject(*b);
  return t ? t->fullName : std::string(typeid(*b).name());
}
}  // namespace

Coroutine Behaviour::StartCoroutine(Task task) {
  if (!CanRunTasks(this)) return {};
  return detail::StartOwnedTask(this, std::move(task), {});
}

Coroutine Behaviour::StartCoroutine(std::string_view method) {
  if (!CanRunTasks(this)) return {};
  const MethodInfo* m = FindMethod(this, method);
  if (!m || !m->returnsTask) {
    Log::Error("Coroutine '" + std::string(method) + "' couldn't be started!");
    return {};
  }
  // dynamic_cast<void*> yields the address of the complete object, which can differ from the
  // Behaviour pointer when a class has several bases.
  return detail::StartOwnedTask(this, m->start(dynamic_cast<void*>(this), {}), std::string(method));
}

void Behaviour::StopCoroutine(const Coroutine& c) {
  if (c) c.Stop();
}

void Behaviour::StopCoroutine(std::string_view method) { detail::StopTasksNamed(this, method); }

void Behaviour::StopAllCoroutines() { detail::StopTasksOf(this); }

// A rate of 0 makes RunInvokes cancel the entry when it first comes due.
void Behaviour::Invoke(std::string_view method, float delay) { InvokeRepeating(method, delay, 0); }

void Behaviour::InvokeRepeating(std::string_view method, float delay, float rate) {
  const MethodInfo* m = FindMethod(this, method);
  if (!m || !m->call || m->takesText) {
    Log::Error("Trying to Invoke method: " + TypeName(this) + "." + std::string(method) + " couldn't be called.");
    return;
  }
  // Storing the current epoch makes a call scheduled from inside RunInvokes wait for a later pass,
  // even with no delay.
  W().invokes.push_back({Ref<Behaviour>(this), this, std::string(method), Time::timeAsDouble() + delay,
                         static_cast<double>(rate), W().epoch});
}

void Behaviour::CancelInvoke() { detail::ForgetInvokesOf(this); }

void Behaviour::CancelInvoke(std::string_view method) {
  // Only the owner is cleared, because a method run by RunInvokes may cancel calls while that walk
  // is still using the list.
  for (auto& inv : W().invokes)
    if (inv.owner == this && inv.method == method) inv.owner = nullptr;
}

bool Behaviour::IsInvoking() const {
  return std::any_of(W().invokes.begin(), W().invokes.end(), [this](auto& i) { return i.owner == this; });
}

bool Behaviour::IsInvoking(std::string_view method) const {
  return std::any_of(W().invokes.begin(), W().invokes.end(),
                     [&](auto& i) { return i.owner == this && i.method == method; });
}

namespace detail {

// An entry with a null owner is cancelled; entries are erased only here, outside the walk.
void RunInvokes() {
  uint64_t pass = ++W().epoch;
  double now = Time::timeAsDouble();
  auto& list = W().invokes;
  // The methods called below may append entries and reallocate the list, so the walk goes by index
  // up to the starting size, and the target and name are copied out before the call.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    if (!list[i].owner || list[i].epoch >= pass) continue;
    if (!list[i].target) {
      list[i].owner = nullptr;
      continue;
    }
    if (list[i].at > now + 1e-6) continue;
    Behaviour* b = list[i].target.get();
    std::string method = list[i].method;
    if (list[i].rate > 0) {
      // Counting from the scheduled time rather than from now keeps the rate from drifting. An
      // entry due at 1.0 with rate 0.5 that runs at 2.2 moves to 1.5, then catches up by one call
      // per pass.
      list[i].at += list[i].rate;
    } else {
      // Cleared before the call, so inside the method IsInvoking no longer counts this entry and a
      // new Invoke stands on its own.
      list[i].owner = nullptr;
    }
    const MethodInfo* m = FindMethod(b, method);
    if (m && m->call) Guard([&] { m->call(dynamic_cast<void*>(b), {}); });
  }
  std::erase_if(list, [](const Invoke& i) { return i.owner == nullptr; });
}

void ForgetInvokesOf(const Behaviour* b) {
  for (auto& inv : W().invokes)
    if (inv.owner == b) inv.owner = nullptr;
}

}  // namespace detail

}  // namespace engine
