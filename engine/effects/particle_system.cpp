/*
 * Runs the particle simulation and its play state. Play and Simulate go through Restart when they
 * begin afresh, which resets the clock, the emission carry and the random state. Update and
 * Simulate call Step, which hands short pieces to StepOnce; that ages and moves the live
 * particles, then has Emit spawn new ones. All randomness comes from one generator, so the order
 * and number of draws shape the result for a given seed.
 */
#include "engine/effects/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace engine {
namespace {

constexpr float kMaxStep = 1.0f / 30.0f;
constexpr float kGravity = 9.81f;

}  // namespace

std::vector<ParticleSystem*> ParticleSystem::Family(bool withChildren) {
  if (!withChildren) return {this};
  return gameObject()->GetComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::Restart() {
  particles_.clear();
  particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
  time_ = 0;
  emitCarry_ = 0;
  // The generator only shifts and xors, so a zero state would yield zero forever; seed 0 therefore
  // gets a nonzero constant.
  rng_ = randomSeed ? static_cast<uint32_t>(randomSeed) : 0x9e3779b9u;
  emitting_ = true;
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren)) {
    // A paused system keeps its particles, clock and random state; a stopped or already playing
    // one starts over.
    if (p->state_ != State::Paused) p->Restart();
    p->state_ = State::Playing;
  }
}

void ParticleSystem::Pause(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren))
    if (p->state_ == State::Playing) p->state_ = State::Paused;
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  for (ParticleSystem* p : Family(withChildren)) {
    p->emitting_ = false;
    if (clear) p->particles_.clear();
    // With particles left, a playing system stays Playing until StepOnce drops the last one.
    if (p->particles_.empty()) p->state_ = State::Stopped;
  }
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren)) p->particles_.clear();
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
  for (ParticleSystem* p : Family(withChildren)) {
    // A stopped system restarts even with restart false, since its emission is off and stepping
    // would produce nothing.
    if (restart || p->state_ == State::Stopped) p->Restart();
    p->state_ = State::Paused;
    p->Step(t);
  }
}

float ParticleSystem::Random01() {
  // xorshift32: tiny, fast, and the same sequence on every machine.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result lies in [0, 1) and can't round up to 1.
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  Vector3 pos;
  Vector3 dir = Vector3::forward();
  switch (shape) {
    case ParticleShape::Point: {
      // A uniform height z with a uniform angle spreads directions evenly over the sphere, without
      // crowding at the poles.
      float z = Random01() * 2 - 1, a = Random01() * 2 * Mathf::PI, r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = {r * std::cos(a), r * std::sin(a), z};
      break;
    }
    case ParticleShape::Sphere: {
      float z = Random01() * 2 - 1, a = Random01() * 2 * Mathf::PI, r = std::sqrt(std::max(0.0f, 1 - z * z));
      dir = {r * std::cos(a), r * std::sin(a), z};
      // The cube root fills the volume evenly: a draw of 0.125 lands at half the radius, which
      // encloses an eighth of the volume.
      pos = dir * (radius * std::cbrt(Random01()));
      break;
    }
    case ParticleShape::Cone: {
      float a = Random01() * 2 * Mathf::PI, d = std::sqrt(Random01());
      Vector3 radial{std::cos(a) * d, std::sin(a) * d, 0};
      pos = radial * radius;
      // Directions tilt with distance from the axis: at angle 45 the rim leaves at 45 degrees,
      // half way out at about 27. The clamp keeps the tangent finite.
      float spread = std::tan(std::clamp(angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
      dir = (Vector3::forward() + radial * spread).normalized();
      break;
    }
    case ParticleShape::Box:
      pos = {(Random01() - 0.5f) * boxSize.x, (Random01() - 0.5f) * boxSize.y, (Random01() - 0.5f) * boxSize.z};
      break;
  }
  Particle p;
  // Kept above zero because StepOnce divides age by lifetime.
  p.lifetime = std::max(1e-4f, startLifetime.Pick(Random01()));
  float speed = startSpeed.Pick(Random01());
  p.startSize = startSize.Pick(Random01());
  p.startColor = randomStartColor ? Color::Lerp(startColor, startColor2, Random01()) : startColor;
  p.position = pos;
  p.velocity = dir * speed;
  if (simulationSpace == ParticleSimulationSpace::World) {
    p.position = transform()->TransformPoint(pos);
    p.velocity = transform()->TransformDirection(p.velocity);
  }
  p.size = p.startSize * (sizeOverLifetime.keys.empty() ? 1.0f : sizeOverLifetime.Evaluate(0));
  p.color = p.startColor * colorOverLifetime.Evaluate(0);
  particles_.push_back(p);
}

void ParticleSystem::Step(float dt) {
  while (dt > 0) {
    float piece = std::min(dt, kMaxStep);
    StepOnce(piece);
    dt -= piece;
  }
}

void ParticleSystem::StepOnce(float dt) {
  const Vector3 gravity{0, -kGravity * gravityModifier, 0};
  const bool sized = !sizeOverLifetime.keys.empty();
  const bool tinted = !colorOverLifetime.keys.empty();
  size_t live = 0;
  // Compacted in place, keeping birth order (the draw order).
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = p.velocity + gravity * dt;
    p.position = p.position + (p.velocity + velocityOverLifetime) * dt;
    float f = p.age / p.lifetime;
    p.size = sized ? p.startSize * sizeOverLifetime.Evaluate(f) : p.startSize;
    p.color = tinted ? p.startColor * colorOverLifetime.Evaluate(f) : p.startColor;
    // With A, B, C and B expired, C moves into slot 1 and the resize below keeps two.
    if (live != i) particles_[live] = p;
    ++live;
  }
  particles_.resize(live);

  if (emitting_) {
    // Bursts in [a, b) of the cycle; a step that wraps covers the cycle's end and the next one's start.
    auto burstsIn = [this](float a, float b) {
      int n = 0;
      for (const ParticleBurst& x : bursts)
        if (x.time >= a && x.time < b) n += x.count;
      return n;
    };
    const float t1 = time_ + dt;
    int count = burstsIn(time_, std::min(t1, duration));
    time_ = t1;
    if (time_ >= duration) {
      if (loop && duration > 0) {
        // With duration 5, a step of 0.02 from 4.99 wraps to 0.01, so bursts in [4.99, 5) and [0,
        // 0.01) count.
        time_ = std::fmod(time_ - duration, duration);
        count += burstsIn(0, time_);
      } else {
        time_ = duration;
        emitting_ = false;
      }
    }
    // The slack keeps a rate of 10 over thirty float 1/30 s pieces at 10, not 9.9999; the carry may dip
    // a hair below zero, which the next steps repay.
    emitCarry_ += static_cast<double>(rateOverTime) * dt;
    int rated = static_cast<int>(std::floor(emitCarry_ + 1e-3));
    // The fraction carries over: 10 per second at 1/30 s owes a third per step, so every third
    // step emits one.
    emitCarry_ -= rated;
    Emit(count + rated);
  }
  // A system stepped by Simulate is Paused, and stays so even when it runs empty.
  if (!emitting_ && particles_.empty() && state_ == State::Playing) state_ = State::Stopped;
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play(false);
}

void ParticleSystem::Update() {
  if (state_ != State::Playing) return;
  Step(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}


}  // namespace engine
