/*
 * Routes messages and keeps the manager table. Facade::SendMessageCommand builds the Message,
 * shows it to the observers and hands it to Controller, which copies the matching command type and
 * views under its lock and runs them after releasing it. Managers live in a separate, unlocked
 * table whose version number moves with every change. AppFacade adds the single instance and the
 * start-up command, which SetStartUpCommand must install before StartUp has a command to run.
 */
#include "shell/base/app_facade.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "shell/base/manager_name.h"

void Controller::RegisterCommand(std::string_view name, CommandType type) {
  std::lock_guard lock(mu_);
  // Overwriting in place keeps one entry per name, which the lookup in ExecuteCommand relies on.
  for (auto& [n, t] : commands_) {
    if (n == name) {
      t = std::move(type);
      return;
    }
  }
  commands_.emplace_back(std::string(name), std::move(type));
}

void Controller::RemoveCommand(std::string_view name) {
  std::lock_guard lock(mu_);
  std::erase_if(commands_, [&](const auto& c) { return c.first == name; });
}

bool Controller::HasCommand(std::string_view name) const {
  std::lock_guard lock(mu_);
  return std::any_of(commands_.begin(), commands_.end(), [&](const auto& c) { return c.first == name; });
}

// Callers hold mu_ already; locking it again here would deadlock, as std::mutex is not recursive.
// The pointer is good only until views_ next changes.
Controller::ViewEntry* Controller::FindView(View* view) {
  for (auto& e : views_) {
    if (e.view.get() == view) return &e;
  }
  return nullptr;
}

void Controller::RegisterViewCommand(View* view, const std::vector<std::string>& names) {
  if (view == nullptr) return;
  std::lock_guard lock(mu_);
  // A destroyed view would otherwise keep its slot (and its place in the order) forever.
  std::erase_if(views_, [](const ViewEntry& e) { return !e.view; });
  // Looked up only after the purge above, which shifts entries and would leave an earlier pointer
  // on the wrong one.
  ViewEntry* entry = FindView(view);
  if (entry == nullptr) entry = &views_.emplace_back(ViewEntry{engine::Ref<View>(view), {}});
  for (const auto& n : names) {
    if (std::find(entry->names.begin(), entry->names.end(), n) == entry->names.end()) entry->names.push_back(n);
  }
}

void Controller::RemoveViewCommand(View* view, const std::vector<std::string>& names) {
  if (view == nullptr) return;
  std::lock_guard lock(mu_);
  ViewEntry* entry = FindView(view);
  if (entry == nullptr) return;
  std::erase_if(entry->names,
                [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); });
  // A view holding "A" and "B" that gives up both loses its slot, so registering again puts it
  // last in the order.
  if (entry->names.empty()) std::erase_if(views_, [&](const ViewEntry& e) { return &e == entry; });
}

void Controller::ExecuteCommand(const Message& message) {
  CommandType type;
  // Refs rather than raw pointers, because the command or an earlier view may destroy a later one;
  // each is checked again just before its call. A view merely unregistered meanwhile still gets
  // this message.
  std::vector<engine::Ref<View>> interested;
  {
    std::lock_guard lock(mu_);
    for (const auto& [n, t] : commands_) {
      if (n == message.Name) type = t;
    }
    for (const auto& e : views_) {
      if (std::find(e.names.begin(), e.names.end(), message.Name) != e.names.end()) interested.push_back(e.view);
    }
  }
  if (type) {
    auto command = type();
    if (command) command->Execute(message);
  }
  for (const auto& v : interested) {
    if (View* view = v.get()) view->OnMessage(message);
  }
}

void Controller::Clear() {
  std::lock_guard lock(mu_);
  commands_.clear();
  views_.clear();
}

void Facade::RegisterCommand(std::string_view name, CommandType type) {
  controller_.RegisterCommand(name, std::move(type));
}
void Facade::RemoveCommand(std::string_view name) { controller_.RemoveCommand(name); }
bool Facade::HasCommand(std::string_view name) const { return controller_.HasCommand(name); }

void Facade::RegisterMultiCommand(const CommandType& type, const std::vector<std::string>& names) {
  for (const auto& n : names) controller_.RegisterCommand(n, type);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& names) {
  for (const auto& n : names) controller_.RemoveCommand(n);
}

void Facade::RegisterMessage(View* view, const std::vector<std::string>& names) {
  controller_.RegisterViewCommand(view, names);
}

void Facade::RemoveMessage(View* view, const std::vector<std::string>& names) {
  controller_.RemoveViewCommand(view, names);
}

void Facade::SendMessageCommand(std::string_view name, std::any body) {
  Message m;
  m.Name = std::string(name);
  m.Body = std::move(body);
  std::vector<std::function<void(const Message&)>> observers;
  {
    std::lock_guard lock(observersMu_);
    // Copied so that the observers run unlocked and may add or remove observers themselves; such
    // changes count from the next message.
    for (const auto& [id, fn] : messageObservers_) observers.push_back(fn);
  }
  for (const auto& fn : observers) fn(m);
  controller_.ExecuteCommand(m);
}

engine::GameObject* Facade::AppGameManager() {
  // A failed search is not remembered, so a host object created later is still found.
  if (!host_) host_ = engine::GameObject::Find("GameManager");
  return host_.get();
}

engine::Component* Facade::FindManager(std::string_view name) {
  for (const auto& [n, c] : managers_) {
    // Null for a destroyed component too, which lets AddManager treat its name as free.
    if (n == name) return c.get();
  }
  return nullptr;
}

void Facade::RecordManager(std::string_view name, engine::Component* c) {
  // A name whose component was destroyed behind the registry's back is taken over.
  std::erase_if(managers_, [&](const auto& m) { return m.first == name; });
  managers_.emplace_back(std::string(name), engine::Ref<engine::Component>(c));
  // Raised before the observers run, so one that compares versions already sees the change.
  ++managersVersion_;
  std::vector<std::function<void(const std::string&)>> observers;
  {
    std::lock_guard lock(observersMu_);
    for (const auto& [id, fn] : managerObservers_) observers.push_back(fn);
  }
  for (const auto& fn : observers) fn(std::string(name));
}

void Facade::RemoveManager(std::string_view name) {
  auto it = std::find_if(managers_.begin(), managers_.end(), [&](const auto& m) { return m.first == name; });
  if (it == managers_.end()) return;
  // Taken before the erase, which destroys the Ref it is read from. The name is gone before
  // Destroy is called; if the component had already died, only the entry is dropped.
  engine::Component* c = it->second.get();
  managers_.erase(it);
  ++managersVersion_;
  if (c != nullptr) engine::Destroy(c);
}

void Facade::ForgetManagers() {
  managers_.clear();
  ++managersVersion_;
  host_ = nullptr;
}

std::vector<std::string> Facade::ManagerNames() const {
  std::vector<std::string> out;
  for (const auto& [n, c] : managers_) {
    if (c) out.push_back(n);
  }
  return out;
}

int Facade::ObserveMessages(std::function<void(const Message&)> fn) {
  std::lock_guard lock(observersMu_);
  // Both observer lists draw ids from one counter, so an id is unique across them: a message
  // observer gets 1, a manager observer added next gets 2, and RemoveObserver(2) leaves the first
  // alone.
  messageObservers_.emplace_back(nextObserver_, std::move(fn));
  return nextObserver_++;
}

int Facade::ObserveManagers(std::function<void(const std::string&)> fn) {
  std::lock_guard lock(observersMu_);
  managerObservers_.emplace_back(nextObserver_, std::move(fn));
  return nextObserver_++;
}

void Facade::RemoveObserver(int id) {
  std::lock_guard lock(observersMu_);
  std::erase_if(messageObservers_, [&](const auto& o) { return o.first == id; });
  std::erase_if(managerObservers_, [&](const auto& o) { return o.first == id; });
}

AppFacade& AppFacade::Instance() {
  static AppFacade instance;
  return instance;
}

CommandType& AppFacade::StartUpCommandType() {
  // A function-local static exists from its first use, so the type can be stored before the
  // AppFacade instance is built.
  static CommandType type;
  return type;
}

void AppFacade::SetStartUpCommand(CommandType type) {
  StartUpCommandType() = std::move(type);
  // If this call is what creates the instance, its constructor has registered the type already and
  // this just replaces the entry.
  Instance().RegisterCommand(NotiConst::START_UP, StartUpCommandType());
}

AppFacade::AppFacade() {
  if (StartUpCommandType()) RegisterCommand(NotiConst::START_UP, StartUpCommandType());
}

void AppFacade::StartUp() {
  SendMessageCommand(NotiConst::START_UP);
  RemoveMultiCommand({std::string(NotiConst::START_UP)});
}

void AppFacade::Reset() {
  // Clearing has to come first, or it would wipe the start-up command registered again below.
  controller().Clear();
  ForgetManagers();
  if (StartUpCommandType()) RegisterCommand(NotiConst::START_UP, StartUpCommandType());
}
