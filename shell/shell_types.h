// The shell's top-level components in the engine's type registry: Main (the start scene creates its
// entry component by name) and SceneManager. Main thread; repeated calls do nothing.
#pragma once

void RegisterShellTypes();
