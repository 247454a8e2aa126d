// Input: the pointer, touch and keyboard state of the current frame, read by the UI event system and
// by game code. Screen coordinates are pixels with the origin at the bottom-left, y up.
//
// The host (window presenter, or a test) writes the *live* state whenever it likes with the Set*
// and Inject* calls; BeginFrame copies it into the frame state and works out what went down or up
// since the previous frame, so a whole frame sees one consistent picture. It runs once per frame at
// the frame loop's input stage (UIRuntime installs that hook); a second call would lose the edges.
// Touches injected for a frame are reported for that frame only. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  static Vector3 mousePosition();
  // Button 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mouseScrollDelta();
  static int touchCount();
  // A default touch when out of range.
  static Touch GetTouch(int index);
  static bool touchSupported();
  // Text typed during the frame (UTF-8).
  static const std::string& inputString();
  // Text the IME is still composing (not yet typed); empty when none.
  static const std::string& compositionString();
  // Keys by name ("return", "backspace", "escape", "a", ...).
  static bool GetKey(const std::string& name);
  static bool GetKeyDown(const std::string& name);
  static bool GetKeyUp(const std::string& name);

  // --- the host's side ---
  static void SetMousePosition(Vector2 p);
  static void SetMouseButton(int button, bool down);
  static void AddScroll(Vector2 delta);
  static void InjectTouch(const Touch& t);
  static void InjectText(const std::string& utf8);
  static void SetComposition(const std::string& utf8);
  static void SetKey(const std::string& name, bool down);
  static void set_touchSupported(bool on);

  // Frame loop: takes the live state as this frame's.
  static void BeginFrame();
  // Clears everything, live and frame state (tests).
  static void Reset();
};

}  // namespace engine
