// Registers the asset classes with the type registry (engine/core/reflect.h), so fields holding assets
// carry their type names. Idempotent; start-up calls it once, template building calls it too.
#pragma once

namespace engine {

void RegisterAssetTypes();

}  // namespace engine
