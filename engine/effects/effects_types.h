// Registers the animators, particles, line renderer, path mover and axis rotator (with their curve and
// state value types) so templates can place them. Idempotent.
#pragma once

namespace engine {

void RegisterEffectsTypes();

}  // namespace engine
