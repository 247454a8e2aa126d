// The lifecycle state machine of behaviours and the per-frame lists.
//
// Invariants:
//  - a behaviour is in the frame lists exactly while started_ and live_enabled_ (OnEnable ran, OnDisable
//    has not), minus the lists whose callback it does not override (skip_);
//  - Awake runs once, only while the object is active in a scene; OnDestroy only after Awake;
//  - tasks run only while the object is active in a scene (enabled=false alone keeps them);
//    timed calls run whatever the state, until cancelled or destroyed.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine::detail {

World::World() { Lifecycle::SetSceneName(ddol, "DontDestroyOnLoad"); }

World& W() {
  static World* w = new World();  // outlives static destructors of objects that hold Refs
  return *w;
}

void FrameLists::Add(Behaviour* b) {
  for (int k = 0; k < kCount; ++k) {
    if ((b->skip_ & (1u << k)) || b->slot_[k] >= 0) continue;
    b->slot_[k] = static_cast<int>(lists[k].size());
    lists[k].push_back(b);
  }
}

void FrameLists::Remove(Behaviour* b) {
  for (int k = 0; k < kCount; ++k) {
    if (b->slot_[k] < 0) continue;
    lists[k][b->slot_[k]] = nullptr;
    b->slot_[k] = -1;
    ++holes[k];
  }
  // Holes are compacted after the next walk: compacting here would make tearing down n objects O(n^2).
}

// One loop per callback so each call is a plain virtual call; the try sits outside the tight loop and
// after an exception the walk resumes with the next entry.
template <void (Behaviour::*Fn)()>
void FrameLists::Walk(std::vector<Behaviour*>& list) {
  size_t n = list.size(), i = 0;
  while (i < n) {
    try {
      for (; i < n; ++i)
        if (Behaviour* b = list[i]) (b->*Fn)();
    } catch (const std::exception& e) {
      Log::Error(e.what());
      ++i;
    } catch (...) {
      Log::Error("unknown exception in an engine callback");
      ++i;
    }
  }
}

void FrameLists::Run(Kind k) {
  ++walking;
  switch (k) {
    case kFixed: Walk<&Behaviour::FixedUpdate>(lists[k]); break;
    case kUpdate: Walk<&Behaviour::Update>(lists[k]); break;
    case kLate: Walk<&Behaviour::LateUpdate>(lists[k]); break;
    case kGUI: Walk<&Behaviour::OnGUI>(lists[k]); break;
    case kCount: break;
  }
  --walking;
  if (walking == 0) Compact();
}

void FrameLists::Compact() {
  for (int k = 0; k < kCount; ++k) {
    if (holes[k] == 0) continue;
    auto& l = lists[k];
    size_t out = 0;
    for (Behaviour* b : l) {
      if (!b) continue;
      b->slot_[k] = static_cast<int>(out);
      l[out++] = b;
    }
    l.resize(out);
    holes[k] = 0;
  }
}

void FrameLists::Clear() {
  for (int k = 0; k < kCount; ++k) {
    for (Behaviour* b : lists[k])
      if (b) b->slot_[k] = -1;
    lists[k].clear();
    holes[k] = 0;
  }
}

void Lifecycle::SkipList(Behaviour* b, FrameLists::Kind k) {
  b->skip_ |= 1u << k;
  FrameLists& f = W().frame;
  if (b->slot_[k] < 0) return;
  f.lists[k][b->slot_[k]] = nullptr;
  b->slot_[k] = -1;
  ++f.holes[k];
}

void Lifecycle::Enable(Behaviour* b) {
  if (b->live_enabled_) return;
  b->live_enabled_ = true;
  if (b->started_) {
    W().frame.Add(b);
  } else if (!b->start_queued_) {
    b->start_queued_ = true;
    W().pendingStart.emplace_back(b);
  }
  Guard([&] { b->OnEnable(); });
}

void Lifecycle::Disable(Behaviour* b) {
  if (!b->live_enabled_) return;
  b->live_enabled_ = false;
  W().frame.Remove(b);
  Guard([&] { b->OnDisable(); });
}

void Lifecycle::EnableChanged(Behaviour* b) {
  GameObject* go = b->gameObject();
  if (!go || !go->activeInHierarchy() || go->destroying_) return;
  if (b->enabled_) {
    Enable(b);
  } else {
    Disable(b);
  }
}

void Lifecycle::Attach(GameObject* go, Component* c) {
  c->gameObject_ = go;
  go->components_.emplace_back(c);
  auto* b = dynamic_cast<Behaviour*>(c);
  if (!b || !go->activeInHierarchy()) return;
  Ref<Behaviour> alive(b);
  b->awoken_ = true;
  Guard([&] { b->Awake(); });
  // Awake may have disabled, deactivated or destroyed it.
  if (alive && b->enabled_ && go->activeInHierarchy()) Enable(b);
}

namespace {
// Behaviours of `go` as Refs: callbacks may add or destroy components while we walk.
std::vector<Ref<Behaviour>> BehavioursOf(GameObject* go) {
  std::vector<Ref<Behaviour>> out;
  for (auto& c : go->components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.emplace_back(b);
  return out;
}
std::vector<Ref<GameObject>> ChildrenOf(GameObject* go) {
  std::vector<Ref<GameObject>> out;
  for (Transform* t : go->transform()->children()) out.emplace_back(t->gameObject());
  return out;
}
}  // namespace

void Lifecycle::Activate(GameObject* go) {
  Ref<GameObject> self(go);
  for (auto& r : BehavioursOf(go)) {
    if (!self || !go->activeInHierarchy()) return;
    Behaviour* b = r.get();
    if (!b) continue;
    if (!b->awoken_) {
      b->awoken_ = true;
      Guard([&] { b->Awake(); });
      if (!r || !self || !go->activeInHierarchy()) continue;
    }
    if (b->enabled_) Enable(b);
  }
  for (auto& ch : ChildrenOf(go))
    if (ch && self && ch->activeInHierarchy()) Activate(ch.get());
}

void Lifecycle::Deactivate(GameObject* go) {
  Ref<GameObject> self(go);
  for (auto& r : BehavioursOf(go)) {
    if (!r) continue;
    StopTasksOf(r.get());
    Disable(r.get());
  }
  if (!self) return;
  for (auto& ch : ChildrenOf(go))
    if (ch && ch->activeSelf()) Deactivate(ch.get());
}

void Lifecycle::HierarchyChanged(GameObject* go, bool wasActive) {
  bool now = go->activeInHierarchy();
  if (now == wasActive) return;
  if (now) {
    Activate(go);
  } else {
    Deactivate(go);
  }
}

void Lifecycle::RunStarts() {
  auto batch = std::move(W().pendingStart);
  W().pendingStart.clear();
  for (auto& r : batch) {
    Behaviour* b = r.get();
    if (!b) continue;
    b->start_queued_ = false;
    if (b->started_ || !b->live_enabled_) continue;  // re-queued by its next OnEnable
    b->started_ = true;
    Guard([&] { b->Start(); });
    if (r && b->live_enabled_) W().frame.Add(b);
  }
}

void Lifecycle::SendDestroy(GameObject* go) {
  for (auto& r : BehavioursOf(go)) {
    Behaviour* b = r.get();
    if (!b) continue;
    ForgetInvokesOf(b);
    if (b->awoken_) {
      b->awoken_ = false;
      Guard([&] { b->OnDestroy(); });
    }
  }
  for (auto& ch : ChildrenOf(go))
    if (ch) SendDestroy(ch.get());
}

void Lifecycle::DestroyObjectNow(GameObject* go) {
  if (go->destroying_) return;
  Ref<GameObject> self(go);
  if (go->activeInHierarchy()) Deactivate(go);
  if (!self) return;  // an OnDisable destroyed it already
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->destroying_ = true;
    for (Transform* t : g->transform()->children()) stack.push_back(t->gameObject());
  }
  SendDestroy(go);
  Transform* t = go->transform();
  if (Transform* p = t->parent_) {
    std::erase(p->children_, t);
    t->parent_ = nullptr;
    NotifyChildrenChanged(p);
  } else if (Scene* s = go->scene_) {
    std::erase(s->roots_, go);
    go->scene_ = nullptr;
  }
  delete go;
}

void Lifecycle::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (!go) return;
  if (dynamic_cast<Transform*>(c)) {
    Log::Error("Destroying the transform component is not permitted. Destroy the game object instead.");
    return;
  }
  Ref<Component> self(c);
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    StopTasksOf(b);
    Disable(b);
    ForgetInvokesOf(b);
    if (self && b->awoken_) {
      b->awoken_ = false;
      Guard([&] { b->OnDestroy(); });
    }
  }
  if (!self) return;
  auto& comps = go->components_;
  auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
  if (it == comps.end()) return;
  std::unique_ptr<Component> doomed = std::move(*it);
  comps.erase(it);
}

void Lifecycle::NotifyParentChanged(Transform* t) { t->OnParentChanged(); }
void Lifecycle::NotifyChildrenChanged(Transform* t) { t->OnChildrenChanged(); }

}  // namespace engine::detail
