// Plain object pools: ObjectPool<T> (the framework's generic pool of reference elements),
// QvObjectPool<T> (makes new elements when empty) and QvListPool<T> (one process-wide pool of lists).
//
// Releasing the element that is already on top of the stack logs an error and still stacks it again;
// a second release of an element deeper in the stack is not detected. Not thread-safe: main thread only.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace pool_detail {
inline void ReportDoubleRelease() {
  engine::Log::Error("Internal error. Trying to destroy object that is already released to pool.");
}
}  // namespace pool_detail

// T is a reference type (a pointer or std::shared_ptr): elements are compared by identity.
template <class T>
class ObjectPool {
 public:
  using Action = std::function<void(const T&)>;

  ObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  int countAll = 0;
  int countInactive() const { return static_cast<int>(m_Stack.size()); }
  int countActive() const { return countAll - countInactive(); }

  // Pops the top element; throws std::out_of_range when the pool is empty.
  T Get() {
    if (m_Stack.empty()) throw std::out_of_range("ObjectPool.Get: the pool is empty");
    T element = std::move(m_Stack.back());
    m_Stack.pop_back();
    if (m_ActionOnGet) m_ActionOnGet(element);
    return element;
  }
  void Release(T element) {
    if (!m_Stack.empty() && m_Stack.back() == element) pool_detail::ReportDoubleRelease();
    if (m_ActionOnRelease) m_ActionOnRelease(element);
    m_Stack.push_back(std::move(element));
  }

 private:
  std::vector<T> m_Stack;
  Action m_ActionOnGet, m_ActionOnRelease;
};

// Elements are T objects shared by std::shared_ptr, made with T's default constructor when the pool is
// empty (countAll counts them).
template <class T>
class QvObjectPool {
 public:
  using Element = std::shared_ptr<T>;
  using Action = std::function<void(T&)>;

  QvObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  int countAll() const { return countAll_; }
  int countInactive() const { return static_cast<int>(m_Stack.size()); }
  int countActive() const { return countAll_ - countInactive(); }

  Element Get() {
    Element element;
    if (m_Stack.empty()) {
      element = std::make_shared<T>();
      ++countAll_;
    } else {
      element = std::move(m_Stack.back());
      m_Stack.pop_back();
    }
    if (m_ActionOnGet) m_ActionOnGet(*element);
    return element;
  }
  // A none element is refused (it would hand out none later).
  void Release(Element element) {
    if (!element) throw std::invalid_argument("QvObjectPool.Release: no element");
    if (!m_Stack.empty() && m_Stack.back() == element) pool_detail::ReportDoubleRelease();
    if (m_ActionOnRelease) m_ActionOnRelease(*element);
    m_Stack.push_back(std::move(element));
  }

 private:
  std::vector<Element> m_Stack;
  Action m_ActionOnGet, m_ActionOnRelease;
  int countAll_ = 0;
};

template <class T>
class QvListPool {
 public:
  using List = std::shared_ptr<std::vector<T>>;

  // An empty list: one at rest, or a new one.
  static List Get() { return Pool().Get(); }
  // Empties the list and keeps it for a later Get.
  static void Release(List list) { Pool().Release(std::move(list)); }

  static QvObjectPool<std::vector<T>>& Pool() {
    static QvObjectPool<std::vector<T>> sListPool({}, [](std::vector<T>& l) { l.clear(); });
    return sListPool;
  }
};
