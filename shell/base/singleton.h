// Singleton<T>: one process-wide T, made with its default constructor on first use and kept until exit.
// Creation is thread-safe; what T does afterwards is T's business.
#pragma once

template <class T>
class Singleton {
 public:
  static T& Instance() {
    static T instance;
    return instance;
  }

 protected:
  Singleton() = default;
};
