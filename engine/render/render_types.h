// Registers the scene renderer types with the type registry (templates create them by name and set
// their fields). Idempotent; RegisterUiTypes calls it.
#pragma once

namespace engine {
void RegisterRenderTypes();
}
