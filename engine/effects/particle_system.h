// ParticleSystem: a CPU particle simulation on its object, drawn by a ParticleSystemRenderer beside it.
//
// Each step ages the particles (dropping those past their lifetime), applies gravity and the velocity
// over lifetime, moves them, then emits: `rateOverTime` per second plus the bursts whose time the step
// crossed, up to `maxParticles`. A particle's start lifetime, speed and size come from their MinMaxCurves
// and its colour from `startColor` (or between it and `startColor2` with `randomStartColor`); its drawn
// colour and size are those times `colorOverLifetime` / `sizeOverLifetime` at its age fraction.
// Emission runs for `duration` seconds, then wraps (`loop`) or ends; the system stops playing once it
// no longer emits and every particle has died.
//
// Deterministic: Play (from the start) reseeds the generator with `randomSeed`, so the same settings and
// steps give the same particles. Long steps are cut into pieces of at most 1/30 s. In World space the
// particles stay where they were emitted when the object moves; in Local space they move with it.
//
// Update steps by the frame's scaled delta (unscaled with `useUnscaledTime`); Simulate steps by any
// time, which is how paused games keep effects alive. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/effects/curve.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {

enum class ParticleSimulationSpace { Local, World };
enum class ParticleShape { Point, Sphere, Cone, Box };

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 0;
};

struct Particle {
  Vector3 position;  // in the simulation space
  Vector3 velocity;
  float age = 0;
  float lifetime = 1;
  float startSize = 1;
  Color startColor = Color::white();
  float size = 1;  // with size over lifetime
  Color color = Color::white();
};

class ParticleSystem : public Behaviour {
 public:
  float duration = 5;
  bool loop = true;
  bool playOnAwake = true;
  int maxParticles = 1000;
  MinMaxCurve startLifetime = 5;
  MinMaxCurve startSpeed = 5;
  MinMaxCurve startSize = 1;
  Color startColor = Color::white();
  Color startColor2 = Color::white();
  bool randomStartColor = false;
  float gravityModifier = 0;  // times (0, -9.81, 0)
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  bool useUnscaledTime = false;
  int randomSeed = 1;  // 0 picks a fixed default seed

  float rateOverTime = 10;
  std::vector<ParticleBurst> bursts;

  ParticleShape shape = ParticleShape::Cone;
  float radius = 1;  // sphere, cone base
  float angle = 25;  // cone half-angle, degrees, about the object's +z
  Vector3 boxSize{1, 1, 1};

  Gradient colorOverLifetime;       // no keys: white
  AnimationCurve sizeOverLifetime;  // no keys: 1
  Vector3 velocityOverLifetime;     // in the simulation space

  // Starts playing; from the beginning (cleared, reseeded) unless it was only paused.
  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  // Ends emission; with `clear` the live particles go too.
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  // Steps by `t` seconds whatever the time scale; with `restart` from the beginning first. Leaves the
  // system paused, as stepping by hand means (Play resumes it).
  void Simulate(float t, bool withChildren = true, bool restart = true);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }
  const std::vector<Particle>& particles() const { return particles_; }
  // Emits `count` particles now (within maxParticles).
  void Emit(int count);

 protected:
  void Awake() override;
  void Update() override;

 private:
  enum class State { Stopped, Playing, Paused };
  std::vector<ParticleSystem*> Family(bool withChildren);
  void Restart();
  void Step(float dt);
  void StepOnce(float dt);
  void Spawn();
  float Random01();

  State state_ = State::Stopped;
  bool emitting_ = false;
  float time_ = 0;        // into the current cycle
  double emitCarry_ = 0;  // particles owed by the rate, fractional
  uint32_t rng_ = 1;
  std::vector<Particle> particles_;
};

}  // namespace engine
