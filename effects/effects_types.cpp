#include "effects/effects_types.h"

#include <mutex>

#include "effects/qie_ping.h"
#include "engine/core/reflect.h"
#include "engine/effects/effects_types.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

void RegisterEffectsFrameworkTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::RegisterUiTypes();
    engine::RegisterRenderTypes();
    engine::RegisterEffectsTypes();
    engine::Reflect<QiePing>("QiePing")
        .Base<engine::Behaviour>()
        .Field("animator", &QiePing::animator)
        .Field("play1", &QiePing::play1)
        .Field("play2", &QiePing::play2)
        .Field("tdelta", &QiePing::tdelta);
  });
}
