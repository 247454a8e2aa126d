// ComponentSingleton<T>: one recorded component per type T, reached through Instance().
//
// Instance() reads the recorded one; when none is recorded (or it was destroyed) it searches the loaded
// scenes for a T and records what it finds, logging "An instance of <T> is needed in the scene, but
// there is none." when there is still none. Derived types that want to be recorded at creation call
// RecordSingleton() from their own Awake; a second one then logs "Repeat XComponentSingleton<T>" and the
// first stays recorded. Main thread only.
#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "shell/base/type_name.h"

template <class T>
class ComponentSingleton : public engine::Behaviour {
 public:
  static T* Instance() {
    if (T* t = instance_.get()) return t;
    instance_ = engine::FindObjectOfType<T>();
    if (T* t = instance_.get()) return t;
    engine::Log::Error("An instance of " + TypeName<T>() + " is needed in the scene, but there is none.");
    return nullptr;
  }
  static void set_Instance(T* value) { instance_ = value; }

 protected:
  void RecordSingleton() {
    if (instance_) {
      engine::Log::Error("Repeat XComponentSingleton" + TypeName<T>());
      return;
    }
    instance_ = static_cast<T*>(this);
  }

 private:
  static inline engine::Ref<T> instance_;
};
