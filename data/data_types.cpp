/*
 * Registers the reflected component types through call_once; if a registration throws, the flag
 * stays unset and a later call retries.
 */
#include "data/data_types.h"

#include <mutex>

#include "data/npc_tool.h"
#include "data/timer_manager.h"
#include "engine/core/reflect.h"

void RegisterDataTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Reflect<TimerManager>("TimerManager").Base<engine::Behaviour>().Method("Run", &TimerManager::Run);
    RegisterNpcToolTypes();
  });
}
