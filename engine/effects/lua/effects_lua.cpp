/*
 * Exposes the effect components to scripts by class name. The small wrappers bridge what a member
 * pointer can't express: calls that rely on default arguments, enums passed as integers and
 * results that need shared ownership. RegisterEffectsBindings first registers the engine types,
 * then lists the methods and properties of each class. Two functions in one Method are the short
 * and the long form of the same call.
 */
#include "engine/effects/lua/effects_lua.h"

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/effects/animator.h"
#include "engine/effects/axis_rotator.h"
#include "engine/effects/effects_types.h"
#include "engine/effects/frame_animation.h"
#include "engine/effects/line_renderer.h"
#include "engine/effects/particle_system.h"
#include "engine/effects/particle_system_renderer.h"
#include "engine/effects/path_mover.h"
#include "engine/lua/lua_class.h"

namespace engine {
namespace {

using InfoPtr = std::shared_ptr<AnimatorStateInfo>;

void PlayState(Animator& a, std::string_view s) { a.Play(s); }
// Layer and time are optional for scripts, so both forms are registered under the one name Play.
void PlayStateAt(Animator& a, std::string_view s, int layer, float t) { a.Play(s, layer, t); }
InfoPtr StateInfo(const Animator& a, int layer) {
  // Each call makes a new info object owned through the shared_ptr, so it can outlive the call
  // that made it.
  return std::make_shared<AnimatorStateInfo>(a.GetCurrentAnimatorStateInfo(layer));
}
int UpdateMode(const Animator& a) { return static_cast<int>(a.updateMode); }
void SetUpdateMode(Animator& a, int m) {
  // Any number but 1 selects Normal, so a stray 2 from a script cannot become an invalid enum
  // value.
  a.updateMode = m == 1 ? AnimatorUpdateMode::UnscaledTime : AnimatorUpdateMode::Normal;
}
std::string InfoName(const AnimatorStateInfo& i) { return i.name; }
float InfoTime(const AnimatorStateInfo& i) { return i.normalizedTime; }
float InfoLength(const AnimatorStateInfo& i) { return i.length; }
int InfoHash(const AnimatorStateInfo& i) { return i.nameHash; }
bool InfoIsName(const AnimatorStateInfo& i, std::string_view n) { return i.IsName(n); }

// The missing argument takes the header's default, so Play() reaches child systems too; PsStop,
// PsClear and PsPause do likewise.
void PsPlay(ParticleSystem& p) { p.Play(); }
void PsPlayWith(ParticleSystem& p, bool children) { p.Play(children); }
// Leaves clear at false, so live particles are kept and only emission ends.
void PsStop(ParticleSystem& p) { p.Stop(); }
void PsStopWith(ParticleSystem& p, bool children, bool clear) { p.Stop(children, clear); }
void PsClear(ParticleSystem& p) { p.Clear(); }
void PsPause(ParticleSystem& p) { p.Pause(); }
// Restart defaults to true: calling Simulate(0.1) twice gives the state at 0.1 s both times, and
// only the long form with restart false moves on to 0.2 s.
void PsSimulate(ParticleSystem& p, float t) { p.Simulate(t); }
void PsSimulateWith(ParticleSystem& p, float t, bool children, bool restart) { p.Simulate(t, children, restart); }

}  // namespace

void RegisterEffectsBindings(LuaState& lua) {
  RegisterEffectsTypes();
  // These numbers must match the enumerators, since UpdateMode casts the enum to int and
  // SetUpdateMode compares with 1.
  LuaEnum(lua, "AnimatorUpdateMode").Value("Normal", 0).Value("UnscaledTime", 1);
  LuaClass<AnimatorStateInfo>(lua, "AnimatorStateInfo")
      .Property<&InfoName>("name")
      .Property<&InfoTime>("normalizedTime")
      .Property<&InfoLength>("length")
      .Property<&InfoHash>("nameHash")
      .Method<&InfoIsName>("IsName");
  LuaClass<Animator>(lua, "Animator")
      .Base<Behaviour>()
      .Method<&PlayState, &PlayStateAt>("Play")
      .Method<&Animator::HasState>("HasState")
      .Method<&StateInfo>("GetCurrentAnimatorStateInfo")
      .Property<&Animator::speed, &Animator::speed>("speed")
      .Property<&UpdateMode, &SetUpdateMode>("updateMode");
  LuaClass<FrameAnimation>(lua, "FrameAnimation")
      .Base<Behaviour>()
      .Method<&FrameAnimation::Play>("Play")
      .Method<&FrameAnimation::Stop>("Stop")
      .Property<&FrameAnimation::isPlaying>("isPlaying")
      .Property<&FrameAnimation::loop, &FrameAnimation::loop>("loop")
      .Property<&FrameAnimation::frameRate, &FrameAnimation::frameRate>("frameRate");
  // Pause and Clear have only the short form, so these bindings offer no way to limit them to one
  // system.
  LuaClass<ParticleSystem>(lua, "ParticleSystem")
      .Base<Behaviour>()
      .Method<&PsPlay, &PsPlayWith>("Play")
      .Method<&PsStop, &PsStopWith>("Stop")
      .Method<&PsClear>("Clear")
      .Method<&PsPause>("Pause")
      .Method<&PsSimulate, &PsSimulateWith>("Simulate")
      .Method<&ParticleSystem::Emit>("Emit")
      .Property<&ParticleSystem::isPlaying>("isPlaying")
      .Property<&ParticleSystem::isStopped>("isStopped")
      .Property<&ParticleSystem::particleCount>("particleCount")
      .Property<&ParticleSystem::loop, &ParticleSystem::loop>("loop")
      .Property<&ParticleSystem::rateOverTime, &ParticleSystem::rateOverTime>("rateOverTime");
  // The Renderer binding (sorting layer and order, materials) comes with the UI toolkit's, registered first.
  LuaClass<LineRenderer>(lua, "LineRenderer")
      .Base<Renderer>()
      .Method<&LineRenderer::SetPosition>("SetPosition")
      .Method<&LineRenderer::GetPosition>("GetPosition")
      .Property<&LineRenderer::positionCount, &LineRenderer::set_positionCount>("positionCount")
      .Property<&LineRenderer::startWidth, &LineRenderer::startWidth>("startWidth")
      .Property<&LineRenderer::endWidth, &LineRenderer::endWidth>("endWidth")
      .Property<&LineRenderer::startColor, &LineRenderer::startColor>("startColor")
      .Property<&LineRenderer::endColor, &LineRenderer::endColor>("endColor")
      .Property<&LineRenderer::useWorldSpace, &LineRenderer::useWorldSpace>("useWorldSpace");
  // Adds no members of its own to those of Renderer.
  LuaClass<ParticleSystemRenderer>(lua, "ParticleSystemRenderer").Base<Renderer>();
  // Setting speed to 0 holds the object where it is with isMoving still true, while StartMoving
  // after StopMoving jumps back to the first waypoint.
  LuaClass<WaypointPathMover>(lua, "WaypointPathMover")
      .Base<Behaviour>()
      .Method<&WaypointPathMover::StartMoving>("StartMoving")
      .Method<&WaypointPathMover::StopMoving>("StopMoving")
      .Property<&WaypointPathMover::isMoving>("isMoving")
      .Property<&WaypointPathMover::speed, &WaypointPathMover::speed>("speed");
  LuaClass<AxisRotator>(lua, "AxisRotator")
      .Base<Behaviour>()
      .Property<&AxisRotator::degreesPerSecond, &AxisRotator::degreesPerSecond>("degreesPerSecond")
      .Property<&AxisRotator::axis, &AxisRotator::axis>("axis");
}

}  // namespace engine
