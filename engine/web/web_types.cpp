/*
 * Registers WebView and its base for reflection once, however often the function is called.
 */
#include "engine/web/web_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "engine/web/web_view.h"

namespace engine {

void RegisterWebTypes() {
  static std::once_flag once;
  std::call_once(once, [] { Reflect<WebView>("engine.WebView").Base<Behaviour>(); });
}

}  // namespace engine
