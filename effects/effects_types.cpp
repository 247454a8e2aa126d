/*
 * Fills the engine's type registry with the effect components, tying a text name to each class,
 * its base and the members listed for it. The engine's own UI, render and effects types are
 * registered first in the same run. A member absent from a chain is not registered here, so a new
 * component field that templates should set needs its own line. The strings are the lookup keys
 * and must change together with the data that uses them.
 */
#include "effects/effects_types.h"

#include <mutex>

#include "effects/custom_bloom.h"
#include "effects/delay_destroy.h"
#include "effects/effect_motion.h"
#include "effects/qie_ping.h"
#include "effects/qv_render_queue.h"
#include "effects/real_time_particle.h"
#include "effects/uv_animation.h"
#include "effects/xarny_material.h"
#include "engine/core/reflect.h"
#include "engine/effects/effects_types.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

void RegisterEffectsFrameworkTypes() {
  static std::once_flag once;
  // Later calls return without registering again. If the function throws, the flag stays unset and
  // the next call starts over from the first registration.
  std::call_once(once, [] {
    engine::RegisterUiTypes();
    engine::RegisterRenderTypes();
    engine::RegisterEffectsTypes();
    // The two script callbacks, func and fun2c, are left out; they arrive only through the play
    // calls.
    engine::Reflect<QiePing>("QiePing")
        .Base<engine::Behaviour>()
        .Field("animator", &QiePing::animator)
        .Field("play1", &QiePing::play1)
        .Field("play2", &QiePing::play2)
        .Field("tdelta", &QiePing::tdelta);
    // The one component here based on ImageEffect rather than directly on Behaviour.
    engine::Reflect<CustomBloom>("CustomBloom")
        .Base<engine::ImageEffect>()
        .Field("material", &CustomBloom::material)
        .Field("_Intensity", &CustomBloom::_Intensity)
        .Field("_Threshold", &CustomBloom::_Threshold);
    // QvD has to be registered as a method because OnEnable schedules it by that string; renaming
    // it means changing both places.
    engine::Reflect<delayDestroy>("delayDestroy")
        .Base<engine::Behaviour>()
        .Field("duration", &delayDestroy::duration)
        .Field("cachName", &delayDestroy::cachName)
        .Field("needDes", &delayDestroy::needDes)
        .Method("QvD", &delayDestroy::QvD);
    using UV = UVAnimation;
    engine::Reflect<UV>("UVAnimation")
        .Base<engine::Behaviour>()
        .Field("pauseTimer", &UV::pauseTimer)
        .Field("uvDefaultTiling", &UV::uvDefaultTiling)
        .Field("uvDefaultOffset", &UV::uvDefaultOffset)
        .Field("uvOffsetSpeed", &UV::uvOffsetSpeed)
        .Field("matDefaultColor", &UV::matDefaultColor);
    using XM = XarnyMaterial;
    engine::Reflect<XM>("XarnyMaterial")
        .Base<engine::Behaviour>()
        .Field("life", &XM::life)
        .Field("_TintColor", &XM::_TintColor)
        .Field("alphaCurve", &XM::alphaCurve)
        .Field("UVTile", &XM::UVTile)
        .Field("UVSpeed", &XM::UVSpeed)
        .Field("myRender", &XM::myRender)
        .Method("XarnyDelete", &XM::XarnyDelete);
    engine::Reflect<QvRenderQueue>("QvRenderQueue")
        .Base<engine::Behaviour>()
        .Field("sortOrder", &QvRenderQueue::sortOrder)
        .Field("runOnlyOnce", &QvRenderQueue::runOnlyOnce);
    // Its registered base is Behaviour, not QvRenderQueue, so sortOrder and runOnlyOnce are listed
    // again.
    engine::Reflect<QvRenderQueueUI>("QvRenderQueueUI")
        .Base<engine::Behaviour>()
        .Field("sortOrder", &QvRenderQueueUI::sortOrder)
        .Field("runOnlyOnce", &QvRenderQueueUI::runOnlyOnce)
        .Field("go", &QvRenderQueueUI::go)
        .Field("layer", &QvRenderQueueUI::layer);
    engine::Reflect<RealTimeParticle>("RealTimeParticle")
        .Base<engine::Behaviour>()
        .Field("_particle", &RealTimeParticle::_particle);
    // The line field may stay unset in a template, since Awake then looks for a renderer on the
    // same object.
    engine::Reflect<Lightline>("Lightline")
        .Base<engine::Behaviour>()
        .Field("a", &Lightline::a)
        .Field("b", &Lightline::b)
        .Field("line", &Lightline::line);
    engine::Reflect<rotat>("rotat")
        .Base<engine::Behaviour>()
        .Field("rotatspeed", &rotat::rotatspeed)
        .Field("rotatingobject", &rotat::rotatingobject);
    engine::Reflect<Emitter>("Emitter").Base<engine::Behaviour>().Field("SPM", &Emitter::SPM);
    // PlayAll is private and takes an argument, so the two parameterless calls stand in for it.
    engine::Reflect<ParticleAndAnimation>("ParticleAndAnimation")
        .Base<engine::Behaviour>()
        .Method("PlayOnce", &ParticleAndAnimation::PlayOnce)
        .Method("PlayLoop", &ParticleAndAnimation::PlayLoop);
    engine::Reflect<test>("test").Base<engine::Behaviour>().Field("skip", &test::skip);
  });
}
