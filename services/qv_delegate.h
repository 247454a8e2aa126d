// QvDelegate<Args...>: a void callback with an identity, so that lists of callbacks can remove one again.
//
// Two delegates are the same listener when they call the same free function, or the same member function
// on the same object. A delegate made from any other callable (a lambda) gets an identity of its own at
// construction; its copies share it. An empty delegate (default or nullptr) calls nothing.
// Identity() gives a delegate that compares equal but calls nothing, for removing a callback later
// without keeping what it captured alive.
// Copyable value type; no locking.
#pragma once
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class... Args>
class QvDelegate {
 public:
  QvDelegate() = default;
  QvDelegate(std::nullptr_t) {}  // NOLINT: reads like a null callback

  // A free function; identity is its address.
  QvDelegate(void (*fn)(Args...)) : fn_(fn) {  // NOLINT: implicit like a function pointer
    if (fn != nullptr) SetKey(nullptr, fn);
  }

  // A member function bound to an object; identity is the pair.
  template <class T>
  QvDelegate(T* object, void (T::*method)(Args...))
      : fn_([object, method](Args... a) { (object->*method)(std::forward<Args>(a)...); }) {
    SetKey(object, method);
  }

  // Any other callable: one without captures is identified by its function pointer, others get a fresh
  // identity.
  template <class F,
            class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, QvDelegate> && std::is_invocable_v<F&, Args...>>>
  QvDelegate(F&& f) : fn_(std::forward<F>(f)) {  // NOLINT
    if constexpr (std::is_convertible_v<F, void (*)(Args...)>) {
      SetKey(nullptr, static_cast<void (*)(Args...)>(f));  // stateless, so still usable after the move
    } else {
      token_ = std::make_shared<char>();
    }
  }

  explicit operator bool() const { return static_cast<bool>(fn_); }

  void operator()(Args... args) const {
    if (fn_) fn_(std::forward<Args>(args)...);
  }

  QvDelegate Identity() const {
    QvDelegate key;
    key.token_ = token_;
    key.object_ = object_;
    key.target_ = target_;
    return key;
  }

  friend bool operator==(const QvDelegate& a, const QvDelegate& b) {
    return a.token_ == b.token_ && a.object_ == b.object_ && a.target_ == b.target_;
  }

 private:
  template <class P>
  void SetKey(const void* object, P pointer) {
    static_assert(sizeof(P) <= sizeof(target_), "callable pointer too large for the identity key");
    object_ = object;
    std::memcpy(target_.data(), &pointer, sizeof(P));
  }

  std::function<void(Args...)> fn_;
  std::shared_ptr<char> token_;
  const void* object_ = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> target_{};
};
