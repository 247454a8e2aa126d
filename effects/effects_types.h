// Registers the effect components with the engine's type registry, so templates put them on objects by
// name with their fields and scheduled operations are reached by name. Safe to call more than once;
// main thread.
#pragma once

void RegisterEffectsFrameworkTypes();
