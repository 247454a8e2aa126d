// Animator: plays named states that key properties of its object and the objects below it.
//
// A state (from the template's "states" list) has a name, a length in seconds, a loop flag and curves; a
// curve names an object by path below the animator ("" for its own), a property and keys, linear between
// them. Properties: "alpha" (a CanvasGroup's alpha, else the alpha of the first component with a colour:
// graphics, sprite renderers), "color.r" / ".g" / ".b" / ".a", "localPosition.x" / ".y" / ".z",
// "localScale.x" ..., "localEulerAngles.x" .... A curve whose object or property is missing does nothing.
//
// Play samples the state at once; every Update advances it by the frame's scaled delta (or unscaled in
// UnscaledTime mode) times `speed` and samples again. Normalised time keeps growing past 1 (a looping
// state samples its fraction, a finished one holds its last frame); a non-looping state that reaches its
// end calls `onStateEnd` once with its name. `defaultState` plays whenever the animator is enabled.
// Main thread only.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/effects/curve.h"

namespace engine {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

struct AnimatorCurve {
  std::string path;
  std::string property;
  std::vector<Keyframe> keys;
};

struct AnimatorState {
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<AnimatorCurve> curves;
};

struct AnimatorStateInfo {
  std::string name;  // "" when nothing plays
  int nameHash = 0;
  float normalizedTime = 0;
  float length = 0;
  bool loop = false;
  bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

class Animator : public Behaviour {
 public:
  std::vector<AnimatorState> states;
  std::string defaultState;
  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  std::function<void(const std::string&)> onStateEnd;

  // Unknown names (or layers other than 0) log an error and leave the current state playing.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
  bool HasState(std::string_view state) const;
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // Advances the current state by `seconds` (before `speed`) and samples it; Update calls this.
  void Advance(float seconds);
  // A stable hash of a state name (the same as AnimatorStateInfo::nameHash).
  static int StringToHash(std::string_view name);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void Sample();
  const AnimatorState* Current() const;

  int current_ = -1;
  float time_ = 0;  // seconds into the current state
  bool endNoted_ = false;
};

}  // namespace engine
