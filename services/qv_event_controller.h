// QvEventController: a table of named events, each with an ordered list of listeners of one signature.
//
// An event's signature (no argument, or one to four argument types) is fixed by its first listener and
// stays until the last listener is removed. Adding or removing a listener of another signature throws
// ListenerSignatureError and leaves the table as it was. Triggering calls a snapshot of the list taken
// before delivery: listeners removed during delivery are still called, listeners added are not. A trigger
// whose argument types differ from the list's calls nobody; errors thrown by listeners are dropped.
// Argument types must match exactly (TriggerEvent<int>(...) to pass an int literal to (int) listeners).
//
// Lifetime: plain value owned by its user; QvEventDispatcher owns the process-wide one.
// Threading: main thread only, no locking; listeners run on the triggering thread.
#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "services/qv_delegate.h"

class ListenerSignatureError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// One event's listeners; the type tag is the signature every listener shares.
class QvListenerList {
 public:
  virtual ~QvListenerList() = default;
  virtual std::type_index signature() const = 0;
  virtual std::size_t size() const = 0;
  bool empty() const { return size() == 0; }
};

// Copy-on-write: a trigger's snapshot is the current vector, shared; add and remove make a new one.
template <class... Args>
class QvListenerListOf final : public QvListenerList {
 public:
  using Listeners = std::vector<QvDelegate<Args...>>;

  std::type_index signature() const override { return typeid(void(Args...)); }
  std::size_t size() const override { return listeners_->size(); }
  std::shared_ptr<const Listeners> Snapshot() const { return listeners_; }

  void Append(QvDelegate<Args...> callback) {
    auto next = std::make_shared<Listeners>(*listeners_);
    next->push_back(std::move(callback));
    listeners_ = std::move(next);
  }
  // Takes out the last occurrence; no-op when absent.
  void RemoveLast(const QvDelegate<Args...>& callback) {
    const Listeners& v = *listeners_;
    for (std::size_t i = v.size(); i-- > 0;) {
      if (v[i] == callback) {
        auto next = std::make_shared<Listeners>(v);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        listeners_ = std::move(next);
        return;
      }
    }
  }

 private:
  std::shared_ptr<const Listeners> listeners_ = std::make_shared<const Listeners>();
};

class QvEventController {
 public:
  // An entry holds no list (nullptr) while only absent callbacks were added; its signature is then open.
  using Router = std::map<std::string, std::unique_ptr<QvListenerList>>;

  // Args are never deduced from the callback: AddEventListener<int>(name, fn) for an (int) listener.
  template <class... Args>
  void AddEventListener(const std::string& name, std::type_identity_t<QvDelegate<Args...>> callback) {
    OnListenerAdding(name, callback);
    auto& slot = m_theRouter[name];
    auto* list = Typed<Args...>(name, slot.get(), "add");
    if (!callback) return;
    if (list == nullptr) {
      auto fresh = std::make_unique<QvListenerListOf<Args...>>();
      list = fresh.get();
      slot = std::move(fresh);
    }
    list->Append(std::move(callback));
  }

  template <class... Args>
  void RemoveEventListener(const std::string& name, const std::type_identity_t<QvDelegate<Args...>>& callback) {
    if (!OnListenerRemoving(name, callback)) return;
    auto* list = Typed<Args...>(name, m_theRouter[name].get(), "remove");
    if (list != nullptr) list->RemoveLast(callback);
    OnListenerRemoved(name);
  }

  template <class... Args>
  void TriggerEvent(const std::string& name, Args... args) {
    auto found = m_theRouter.find(name);
    if (found == m_theRouter.end() || !found->second) return;
    if (found->second->signature() != std::type_index(typeid(void(Args...)))) return;
    const auto snapshot = static_cast<const QvListenerListOf<Args...>&>(*found->second).Snapshot();
    for (const auto& listener : *snapshot) {
      try {
        listener(args...);
      } catch (...) {  // a failing listener must not stop the others or reach the sender
      }
    }
  }

  void MarkAsPermanent(const std::string& name) { m_permanentEvents.push_back(name); }
  // Removes every entry whose name was never marked permanent.
  void Cleanup();
  bool ContainsEvent(const std::string& name) const { return m_theRouter.count(name) != 0; }
  const Router& TheRouter() const { return m_theRouter; }
  const std::vector<std::string>& PermanentEvents() const { return m_permanentEvents; }

 private:
  template <class... Args>
  void OnListenerAdding(const std::string& name, const QvDelegate<Args...>&) {
    m_theRouter.try_emplace(name);
  }
  template <class... Args>
  bool OnListenerRemoving(const std::string& name, const QvDelegate<Args...>&) const {
    return ContainsEvent(name);
  }
  void OnListenerRemoved(const std::string& name);

  // The list as Args..., nullptr when the entry has none yet; throws when its signature differs.
  template <class... Args>
  QvListenerListOf<Args...>* Typed(const std::string& name, QvListenerList* list, const char* what) {
    if (list == nullptr) return nullptr;
    if (list->signature() != std::type_index(typeid(void(Args...)))) {
      ThrowMismatch(name, what, list->signature(), typeid(void(Args...)));
    }
    return static_cast<QvListenerListOf<Args...>*>(list);
  }
  [[noreturn]] static void ThrowMismatch(const std::string& name, const char* what, std::type_index have,
                                         const std::type_info& given);

  Router m_theRouter;
  std::vector<std::string> m_permanentEvents;
};
