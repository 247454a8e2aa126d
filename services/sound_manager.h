// SoundManager: the manager registered as "SoundManager" at start-up.
//
// For now it only holds its place in the registry and in the start-up order: it plays nothing, keeps no
// clips and touches no preference keys.
// Lifetime: a component on the manager host object for the whole process. Main thread only.
#pragma once
#include "shell/base/base.h"

class SoundManager : public Manager {};
