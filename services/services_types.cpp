/*
 * Describes the service components to the reflection registry, giving each its base class and, for
 * Delay and ResName, the members reachable by name.
 */
#include "services/services_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "services/delay.h"
#include "services/object_pool_manager.h"
#include "services/qv_timer_manager.h"
#include "services/res_name.h"
#include "services/sound_manager.h"
#include "shell/base/shell_base_types.h"

void RegisterServicesTypes() {
  static std::once_flag once;
  // If a registration throws, call_once leaves the flag unset and the next call runs the whole
  // block again.
  std::call_once(once, [] {
    // Runs before the Reflect calls below, two of which name Manager as their base.
    RegisterShellBaseTypes();
    engine::Reflect<SoundManager>("SoundManager").Base<Manager>();
    engine::Reflect<ObjectPoolManager>("ObjectPoolManager").Base<Manager>();
    engine::Reflect<QvTimerManager>("QvTimerManager").Base<engine::Behaviour>();
    engine::Reflect<Delay>("Delay")
        .Base<engine::Behaviour>()
        .Field("delayTime", &Delay::delayTime)
        .Method("DelayFunc", &Delay::DelayFunc);
    engine::Reflect<ResName>("ResName").Base<engine::Component>().Field("resName", &ResName::resName);
  });
}
