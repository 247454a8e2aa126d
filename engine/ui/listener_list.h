// ListenerList<Args...>: a widget event (click, value changed, ...) with the listeners added to it.
//
// Listeners run in the order added. Invoke walks a snapshot, so a listener may add or remove listeners
// (the change applies from the next Invoke). AddListener returns an id; RemoveListener(id) takes that
// one out; listeners can also carry a key (for example a script function) and RemoveListener(key)
// takes out the last one added with an equal key. Main thread only.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class ListenerList {
 public:
  using Fn = std::function<void(Args...)>;

  int AddListener(Fn fn, const void* key = nullptr) {
    int id = nextId_++;
    entries_.push_back({id, key, std::move(fn)});
    return id;
  }
  // False when no listener has this id.
  bool RemoveListener(int id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }
  bool RemoveListenerByKey(const void* key) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->key == key) {
        entries_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  void RemoveAllListeners() { entries_.clear(); }
  int GetListenerCount() const { return static_cast<int>(entries_.size()); }

  void Invoke(Args... args) const {
    std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (e.fn) e.fn(args...);
    }
  }

 private:
  struct Entry {
    int id;
    const void* key;
    Fn fn;
  };
  std::vector<Entry> entries_;
  int nextId_ = 1;
};

}  // namespace engine
