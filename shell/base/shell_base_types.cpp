/*
 * Adds the component bases to the reflection registry, Base ahead of the two that name it, with a
 * once_flag guarding against double registration.
 */
#include "shell/base/shell_base_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "shell/base/base.h"

void RegisterShellBaseTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Reflect<Base>("Base").Base<engine::Behaviour>();
    engine::Reflect<View>("View").Base<Base>();
    engine::Reflect<Manager>("Manager").Base<Base>();
  });
}
