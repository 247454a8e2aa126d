/*
 * Registers Main and SceneManager for reflection with Behaviour as their base; the once_flag makes
 * later calls do nothing.
 */
#include "shell/shell_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "shell/main_entry.h"
#include "shell/scene_manager.h"

void RegisterShellTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Reflect<Main>("Main").Base<engine::Behaviour>();
    engine::Reflect<SceneManager>("SceneManager").Base<engine::Behaviour>();
  });
}
