/*
 * Describes the effect components and the values they hold to the type registry, tying string
 * names to C++ members, methods and enumerators. RegisterEffectsTypes is the entry point and runs
 * three steps once: values, then behaviours, then renderers. The strings are independent of the
 * C++ names, so renaming a member leaves them alone, while changing a string breaks whatever looks
 * it up.
 */
#include "engine/effects/effects_types.h"

#include <mutex>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/effects/animator.h"
#include "engine/effects/axis_rotator.h"
#include "engine/effects/frame_animation.h"
#include "engine/effects/line_renderer.h"
#include "engine/effects/particle_system.h"
#include "engine/effects/particle_system_renderer.h"
#include "engine/effects/path_mover.h"
#include "engine/render/render_types.h"

namespace engine {
namespace {

void RegisterValues() {
  // The same Keyframe serves AnimationCurve and AnimatorCurve, so a change to its fields here
  // reaches both.
  Reflect<Keyframe>("engine.Keyframe").Field("time", &Keyframe::time).Field("value", &Keyframe::value);
  Reflect<AnimationCurve>("engine.AnimationCurve").Field("keys", &AnimationCurve::keys);
  Reflect<GradientKey>("engine.GradientKey").Field("time", &GradientKey::time).Field("color", &GradientKey::color);
  // An empty key list is valid and evaluates to white.
  Reflect<Gradient>("engine.Gradient").Field("keys", &Gradient::keys);
  // The registered name differs from the C++ name MinMaxMode, so a lookup by name must use this
  // string.
  Reflect<MinMaxMode>("engine.ParticleSystemCurveMode")
      .Value("Constant", MinMaxMode::Constant)
      .Value("TwoConstants", MinMaxMode::TwoConstants);
  // In Constant mode Pick reads constantMax alone, so a constant of 3 belongs there. In
  // TwoConstants mode, 2 and 6 with t = 0.25 pick 3.
  Reflect<MinMaxCurve>("engine.MinMaxCurve")
      .Field("mode", &MinMaxCurve::mode)
      .Field("constantMin", &MinMaxCurve::constantMin)
      .Field("constantMax", &MinMaxCurve::constantMax);
  Reflect<AnimatorUpdateMode>("engine.AnimatorUpdateMode")
      .Value("Normal", AnimatorUpdateMode::Normal)
      .Value("UnscaledTime", AnimatorUpdateMode::UnscaledTime);
  // keys is a bare Keyframe list, not an AnimationCurve; Animator::Sample passes it straight to
  // the static Evaluate.
  Reflect<AnimatorCurve>("engine.AnimatorCurve")
      .Field("path", &AnimatorCurve::path)
      .Field("property", &AnimatorCurve::property)
      .Field("keys", &AnimatorCurve::keys);
  // A field left unset keeps the struct's default: one second long and not looping.
  Reflect<AnimatorState>("engine.AnimatorState")
      .Field("name", &AnimatorState::name)
      .Field("length", &AnimatorState::length)
      .Field("loop", &AnimatorState::loop)
      .Field("curves", &AnimatorState::curves);
  Reflect<ParticleSimulationSpace>("engine.ParticleSystemSimulationSpace")
      .Value("Local", ParticleSimulationSpace::Local)
      .Value("World", ParticleSimulationSpace::World);
  Reflect<ParticleShape>("engine.ParticleSystemShapeType")
      .Value("Point", ParticleShape::Point)
      .Value("Sphere", ParticleShape::Sphere)
      .Value("Cone", ParticleShape::Cone)
      .Value("Box", ParticleShape::Box);
  // The plus sign is part of the name and has to be matched literally, though the C++ type is
  // plain ParticleBurst.
  Reflect<ParticleBurst>("engine.ParticleSystem+Burst")
      .Field("time", &ParticleBurst::time)
      .Field("count", &ParticleBurst::count);
  Reflect<ParticleRenderMode>("engine.ParticleSystemRenderMode")
      .Value("Billboard", ParticleRenderMode::Billboard)
      .Value("Flat", ParticleRenderMode::Flat);
  Reflect<PathEndMode>("engine.PathEndMode")
      .Value("Stop", PathEndMode::Stop)
      .Value("Loop", PathEndMode::Loop)
      .Value("PingPong", PathEndMode::PingPong);
}

void RegisterComponents() {
  // onStateEnd is left out: it is a std::function, for which FieldKind has no kind, so it is set
  // from code. The playback position is private and is not described either.
  Reflect<Animator>("engine.Animator")
      .Base<Behaviour>()
      .Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState)
      .Field("speed", &Animator::speed)
      .Field("updateMode", &Animator::updateMode);
  Reflect<FrameAnimation>("engine.FrameAnimation")
      .Base<Behaviour>()
      .Field("sprites", &FrameAnimation::sprites)
      .Field("frameRate", &FrameAnimation::frameRate)
      .Field("loop", &FrameAnimation::loop)
      .Field("playOnEnable", &FrameAnimation::playOnEnable)
      .Field("ignoreTimeScale", &FrameAnimation::ignoreTimeScale)
      .Method("Play", &FrameAnimation::Play)
      .Method("Stop", &FrameAnimation::Stop);
  using PS = ParticleSystem;
  // Only settings are registered here; unlike FrameAnimation and WaypointPathMover, this type gets
  // no methods that can be reached by name.
  Reflect<PS>("engine.ParticleSystem")
      .Base<Behaviour>()
      .Field("duration", &PS::duration)
      .Field("loop", &PS::loop)
      .Field("playOnAwake", &PS::playOnAwake)
      .Field("maxParticles", &PS::maxParticles)
      .Field("startLifetime", &PS::startLifetime)
      .Field("startSpeed", &PS::startSpeed)
      .Field("startSize", &PS::startSize)
      .Field("startColor", &PS::startColor)
      .Field("startColor2", &PS::startColor2)
      .Field("randomStartColor", &PS::randomStartColor)
      .Field("gravityModifier", &PS::gravityModifier)
      .Field("simulationSpace", &PS::simulationSpace)
      .Field("useUnscaledTime", &PS::useUnscaledTime)
      .Field("randomSeed", &PS::randomSeed)
      .Field("rateOverTime", &PS::rateOverTime)
      .Field("bursts", &PS::bursts)
      .Field("shape", &PS::shape)
      .Field("radius", &PS::radius)
      .Field("angle", &PS::angle)
      .Field("boxSize", &PS::boxSize)
      .Field("colorOverLifetime", &PS::colorOverLifetime)
      .Field("sizeOverLifetime", &PS::sizeOverLifetime)
      .Field("velocityOverLifetime", &PS::velocityOverLifetime);
  Reflect<WaypointPathMover>("engine.WaypointPathMover")
      .Base<Behaviour>()
      .Field("waypoints", &WaypointPathMover::waypoints)
      .Field("speed", &WaypointPathMover::speed)
      .Field("endMode", &WaypointPathMover::endMode)
      .Field("moveOnStart", &WaypointPathMover::moveOnStart)
      .Method("StartMoving", &WaypointPathMover::StartMoving)
      .Method("StopMoving", &WaypointPathMover::StopMoving);
  // target is a Ref, so its kind is ObjectRef; left unset, Update turns the component's own
  // object.
  Reflect<AxisRotator>("engine.AxisRotator")
      .Base<Behaviour>()
      .Field("axis", &AxisRotator::axis)
      .Field("degreesPerSecond", &AxisRotator::degreesPerSecond)
      .Field("target", &AxisRotator::target);
}

void RegisterRenderers() {
  RegisterRenderTypes();  // the base class first, so its fields reach ours
  Reflect<ParticleSystemRenderer>("engine.ParticleSystemRenderer")
      .Base<Renderer>()
      .Field("renderMode", &ParticleSystemRenderer::renderMode);
  Reflect<LineRenderer>("engine.LineRenderer")
      .Base<Renderer>()
      .Field("positions", &LineRenderer::positions)
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("startColor", &LineRenderer::startColor)
      .Field("endColor", &LineRenderer::endColor)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace);
}

}  // namespace

void RegisterEffectsTypes() {
  static std::once_flag once;
  // Concurrent callers wait until the first has finished. If a step throws, the flag stays unset
  // and the next call starts again from RegisterValues. No step may call RegisterEffectsTypes,
  // since re-entering call_once on the same flag can deadlock.
  std::call_once(once, [] {
    // Values go first because component fields use them: Animator's states are AnimatorState and
    // its updateMode is an AnimatorUpdateMode.
    RegisterValues();
    RegisterComponents();
    RegisterRenderers();
  });
}

}  // namespace engine
