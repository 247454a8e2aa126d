// Registers the SDK's components and their callback methods with the engine's type registry, so the
// platform's SendMessage reaches them by name. Safe to call more than once; main thread.
#pragma once

namespace vunsdk {
void RegisterSdkTypes();
}
