/*
 * Turns a time within the current state into property writes on this object and those below it.
 * Play and Advance set time_ and then call Sample, which evaluates each curve and hands the number
 * to Apply. Apply reads a whole vector or colour, changes one component and writes it back.
 * current_ is an index into the public states list, so Current checks its range on each use.
 */
#include "engine/effects/animator.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/effects/property_target.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {

float* Axis(Vector3& v, char a) {
  switch (a) {
    case 'x': return &v.x;
    case 'y': return &v.y;
    case 'z': return &v.z;
    default: return nullptr;
  }
}

float* Channel(Color& c, char a) {
  switch (a) {
    case 'r': return &c.r;
    case 'g': return &c.g;
    case 'b': return &c.b;
    case 'a': return &c.a;
    default: return nullptr;
  }
}

// "localPosition.x" -> ("localPosition", 'x'); no dot -> (whole, 0).
std::pair<std::string_view, char> Split(std::string_view p) {
  // Only a single character after the last dot splits off: "color.r" gives ("color", 'r'), while
  // "color.red" stays whole and later matches nothing.
  size_t dot = p.rfind('.');
  if (dot == std::string_view::npos || dot + 2 != p.size()) return {p, 0};
  return {p.substr(0, dot), p[dot + 1]};
}

void Apply(Transform* t, std::string_view property, float v) {
  auto [name, part] = Split(property);
  GameObject* go = t->gameObject();
  if (name == "alpha" && part == 0) {
    if (auto* g = go->GetComponent<CanvasGroup>()) {
      g->alpha = v;
      return;
    }
    // Without a CanvasGroup, alpha becomes channel a of the colour and falls into the branch
    // below.
    name = "color";
    part = 'a';
  }
  if (name == "color") {
    // Reading the colour afresh for each curve lets separate r, g and b curves on one object add
    // up instead of undoing each other.
    std::optional<Color> c = ReadColor(go);
    if (!c) return;
    if (float* ch = Channel(*c, part)) {
      *ch = v;
      WriteColor(go, *c);
    }
    return;
  }
  if (name == "localPosition" || name == "localScale" || name == "localEulerAngles") {
    Vector3 cur = name == "localPosition" ? t->localPosition()
                  : name == "localScale"  ? t->localScale()
                                          : t->localEulerAngles();
    float* a = Axis(cur, part);
    if (!a) return;
    *a = v;
    if (name == "localPosition")
      t->set_localPosition(cur);
    else if (name == "localScale")
      t->set_localScale(cur);
    else
      t->set_localEulerAngles(cur);
  }
}

}  // namespace

int Animator::StringToHash(std::string_view name) {
  // FNV-1a: stable across runs and machines, unlike std::hash.
  uint32_t h = 2166136261u;
  // unsigned char keeps bytes above 127 from being sign-extended before the xor, and the product
  // wraps modulo 2^32. The returned int can be negative: "a" hashes to 0xE40C292C.
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return static_cast<int>(h);
}

const AnimatorState* Animator::Current() const {
  return current_ >= 0 && current_ < static_cast<int>(states.size()) ? &states[current_] : nullptr;
}

bool Animator::HasState(std::string_view state) const {
  for (const AnimatorState& s : states)
    if (s.name == state) return true;
  return false;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (layer != 0) {
    Log::Error("Animator.Play: layer " + std::to_string(layer) + " does not exist (" + name() + ")");
    return;
  }
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name != state) continue;
    current_ = static_cast<int>(i);
    // A normalizedTime of 0.5 in a 2 second state starts at 1 second; negatives start at 0.
    time_ = std::max(0.0f, normalizedTime) * states[i].length;
    endNoted_ = false;
    Sample();
    return;
  }
  Log::Error("Animator.Play: no state \"" + std::string(state) + "\" on " + name());
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  const AnimatorState* s = layer == 0 ? Current() : nullptr;
  if (!s) return info;
  info.name = s->name;
  info.nameHash = StringToHash(s->name);
  info.length = s->length;
  info.loop = s->loop;
  info.normalizedTime = s->length > 0 ? time_ / s->length : 1.0f;
  return info;
}

void Animator::Advance(float seconds) {
  const AnimatorState* s = Current();
  if (!s) return;
  time_ = std::max(0.0f, time_ + seconds * speed);
  Sample();
  if (!s->loop && !endNoted_ && time_ >= s->length) {
    // Set before the callback, because a Play inside it clears the flag for the new state; setting
    // it afterwards would swallow that state's end.
    endNoted_ = true;
    std::string ended = s->name;  // the callback may play another state
    if (onStateEnd) onStateEnd(ended);
  }
}

void Animator::Sample() {
  const AnimatorState* s = Current();
  if (!s) return;
  float t = time_;
  // At time 5 a 2 second state samples 1 when looping and 2 when not. The length test keeps fmod
  // away from a zero divisor, which would give NaN.
  if (s->loop && s->length > 0)
    t = std::fmod(time_, s->length);
  else
    t = std::min(time_, s->length);
  for (const AnimatorCurve& c : s->curves) {
    Transform* target = c.path.empty() ? transform() : transform()->Find(c.path);
    if (!target) continue;
    Apply(target, c.property, AnimationCurve::Evaluate(c.keys, t));
  }
}

void Animator::OnEnable() {
  // Re-enabling restarts the default state from 0; with no default, the previous state and time
  // carry on.
  if (!defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
  Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace engine
