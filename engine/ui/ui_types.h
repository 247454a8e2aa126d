// Registers the UI and camera types with the type registry (templates create them by name, Instantiate
// copies their fields). Idempotent; start-up calls it once, and the first Canvas or EventSystem does too.
#pragma once

namespace engine {
void RegisterUiTypes();
}
