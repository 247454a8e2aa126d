// The shell's component bases in the engine's type registry: Base, View, Manager. Registered so that
// GetComponent("Manager") finds every manager and the folders above can name them as bases. Main
// thread; repeated calls do nothing.
#pragma once

void RegisterShellBaseTypes();
