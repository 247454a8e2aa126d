// The manager registry's message side: Message, ControllerCommand, View, Controller, Facade, AppFacade.
//
// A notification (Message) is routed at once, on the sending thread: first a fresh command object of
// the type registered for its name runs, then every view interested in the name gets OnMessage, in the
// order the views were registered. The command and view tables are guarded by one lock that is held
// only while the command type and the interested views are looked up, never while they run, so a
// handler may register or route further notifications. Any thread may route; views reached from
// worker threads must touch only plain process-wide values there.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "shell/base/base.h"

// A notification record. Body may be empty (none); Type is carried but not used by the client.
struct Message {
  std::string Name;
  std::any Body;
  std::string Type;
};

// Base of commands; a new one is made for every notification its name receives.
class ControllerCommand {
 public:
  virtual ~ControllerCommand() = default;
  virtual void Execute(const Message& message) { (void)message; }
};

// A command type: makes a fresh command object.
using CommandType = std::function<std::unique_ptr<ControllerCommand>()>;

template <class T>
CommandType CommandOf() {
  return [] { return std::unique_ptr<ControllerCommand>(std::make_unique<T>()); };
}

// The message router: command table and view table under one lock. Thread-safe.
class Controller {
 public:
  // Replaces the command for `name`.
  void RegisterCommand(std::string_view name, CommandType type);
  void RemoveCommand(std::string_view name);
  bool HasCommand(std::string_view name) const;
  // Adds names to the view's interest list (names it holds already are not added twice).
  void RegisterViewCommand(View* view, const std::vector<std::string>& names);
  // Takes names out of the view's list; a view left with no names is forgotten.
  void RemoveViewCommand(View* view, const std::vector<std::string>& names);
  // Routing, step by step as described at the top of this file.
  void ExecuteCommand(const Message& message);
  // Drops every command and view.
  void Clear();

 private:
  struct ViewEntry {
    engine::Ref<View> view;
    std::vector<std::string> names;
  };
  ViewEntry* FindView(View* view);

  mutable std::mutex mu_;
  std::vector<std::pair<std::string, CommandType>> commands_;
  std::vector<ViewEntry> views_;  // registration order
};

// Registry front: the message router and the manager table.
//
// Managers are components on the manager host object, the scene object "GameManager", looked up by
// name on first need and cached. The manager table is main-thread only; routing may come from any
// thread. A destroyed view is skipped by routing.
class Facade {
 public:
  Facade() = default;
  virtual ~Facade() = default;
  Facade(const Facade&) = delete;
  Facade& operator=(const Facade&) = delete;

  void RegisterCommand(std::string_view name, CommandType type);
  template <class T>
  void RegisterCommand(std::string_view name) {
    RegisterCommand(name, CommandOf<T>());
  }
  void RemoveCommand(std::string_view name);
  bool HasCommand(std::string_view name) const;
  void RegisterMultiCommand(const CommandType& type, const std::vector<std::string>& names);
  void RemoveMultiCommand(const std::vector<std::string>& names);

  void RegisterMessage(View* view, const std::vector<std::string>& names);
  void RemoveMessage(View* view, const std::vector<std::string>& names);

  // Routes a notification at once on the calling thread.
  void SendMessageCommand(std::string_view name, std::any body = {});

  // The manager host object; none when the scene has no "GameManager".
  engine::GameObject* AppGameManager();
  // Attaches a new T to the host object and records it under `name`, unless `name` is registered
  // already (then nothing new is made). Returns the manager under `name` as a T, or none (also when the
  // host object is missing).
  template <class T>
  T* AddManager(std::string_view name) {
    if (engine::Component* c = FindManager(name)) return dynamic_cast<T*>(c);
    engine::GameObject* host = AppGameManager();
    if (host == nullptr) return nullptr;
    T* made = host->AddComponent<T>();
    RecordManager(name, made);
    return made;
  }
  template <class T>
  T* GetManager(std::string_view name) {
    return dynamic_cast<T*>(FindManager(name));
  }
  // Changes whenever a name is recorded or removed: a caller may keep a look-up until it changes
  // (and its component lives).
  uint64_t managersVersion() const { return managersVersion_; }
  // Destroys the component and forgets the name; nothing when not registered.
  void RemoveManager(std::string_view name);
  // Registry names in registration order (managers still registered).
  std::vector<std::string> ManagerNames() const;

  // Observers (the event log): each routed notification, on the routing thread, before its handlers;
  // each registered manager name, on the main thread. Return an id for RemoveObserver.
  int ObserveMessages(std::function<void(const Message&)> fn);
  int ObserveManagers(std::function<void(const std::string&)> fn);
  void RemoveObserver(int id);

  Controller& controller() { return controller_; }

 protected:
  void ForgetManagers();

 private:
  engine::Component* FindManager(std::string_view name);
  void RecordManager(std::string_view name, engine::Component* c);

  Controller controller_;
  engine::Ref<engine::GameObject> host_;
  std::vector<std::pair<std::string, engine::Ref<engine::Component>>> managers_;
  uint64_t managersVersion_ = 0;

  mutable std::mutex observersMu_;
  int nextObserver_ = 1;
  std::vector<std::pair<int, std::function<void(const Message&)>>> messageObservers_;
  std::vector<std::pair<int, std::function<void(const std::string&)>>> managerObservers_;
};

// The one registry of the client, made on first use with the "StartUp" command registered.
class AppFacade : public Facade {
 public:
  static AppFacade& Instance();
  AppFacade();

  // The command "StartUp" runs. The start-up command knows every manager, so the top of the framework
  // installs it (InstallShell, shell/framework.h); it is registered at once and again by Reset. Without
  // one, "StartUp" does nothing.
  static void SetStartUpCommand(CommandType type);

  // What the entry component does once: route "StartUp" with no body, then remove its command so a
  // second "StartUp" does nothing.
  void StartUp();
  // Back to the state of first use, for a host that boots another client in the same process (tests):
  // commands and views dropped, "StartUp" registered again, the manager table and the cached host
  // object forgotten (the components themselves are left alone). Observers stay. Main thread.
  void Reset();

 private:
  static CommandType& StartUpCommandType();
};
