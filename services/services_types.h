// The services folder's components in the engine's type registry: SoundManager, ObjectPoolManager,
// QvTimerManager, Delay (delayTime, DelayFunc) and ResName (resName, so pooled clones keep their tag).
// Main thread; repeated calls do nothing.
#pragma once

void RegisterServicesTypes();
