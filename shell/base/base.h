// Base, View, Manager: the component bases of the framework's managers and message views.
//
// Base gives each manager and view lazy, cached access to the registry (AppFacade) and to the managers
// registered under the registry names it needs. A cached manager that was destroyed is looked up again.
// Manager is Base with empty start and per-frame operations; View receives the notification names it
// registered for (app_facade.h routes them, possibly from a worker thread).
// Main thread only, except View::OnMessage (see app_facade.h).
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"

class AppFacade;
struct Message;

class Base : public engine::Behaviour {
 public:
  AppFacade& facade() const;
  // The manager registered under `name`, as a T; none when absent or of another type.
  template <class T>
  T* CachedManager(std::string_view name) const {
    return dynamic_cast<T*>(CachedComponent(name));
  }

 private:
  engine::Component* CachedComponent(std::string_view name) const;
  mutable std::map<std::string, engine::Ref<engine::Component>, std::less<>> managers_;
};

class View : public Base {
 public:
  virtual void OnMessage(const Message& message);
};

class Manager : public Base {};
