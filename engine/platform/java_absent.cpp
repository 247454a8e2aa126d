// Desktop builds have no Java virtual machine: the bridge starts without an environment.
#include "engine/platform/java.h"

namespace engine {

JavaEnvironment* PlatformJavaEnvironment() { return nullptr; }

}  // namespace engine
