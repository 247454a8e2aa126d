// Registers the web view's types with the reflection registry (AddComponent by name).
#pragma once

namespace engine {

void RegisterWebTypes();

}  // namespace engine
