// Registers the collider classes with the type registry (engine/core/reflect.h), so templates can hold
// them. Idempotent; start-up calls it once.
#pragma once

namespace engine {

void RegisterPhysicsTypes();

}  // namespace engine
