/*
 * Registers the component and its field with reflection; the static initialiser makes later calls
 * do nothing.
 */
#include "services/res_name.h"

#include "engine/core/reflect.h"

void RegisterResNameType() {
  static const bool done = [] {
    engine::Reflect<ResName>("ResName").Base<engine::Component>().Field("resName", &ResName::resName);
    return true;
  }();
  (void)done;
}
