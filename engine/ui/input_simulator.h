// InputSimulator: plays pointer gestures, wheel turns, typed text and key taps through the real input
// path, for scripts and tests that drive the UI as a player would.
//
// A gesture is queued as steps. A step writes Input's live state, as the window presenter does with a
// user's events; the next frame's input stage takes it, and the event system routes it in its Update
// exactly as real input: hit test, pointer-blocking groups, drag threshold, nearest handler, typed text
// to the selected input field. The next step is written at the end of the frame that saw the previous
// one, so steps arrive one frame apart, and gestures play one after another in the order queued:
//   Press(p)             1 frame:     pointer to p, button 0 down
//   Release(p)           1 frame:     pointer to p, button 0 up
//   Click(p)             2 frames:    press, release
//   Drag(from, to, n)    n + 2 frames: press at from, n moves along the line ending at to, release at to
//   Scroll(p, delta)     1 frame:     pointer to p, the wheel turned by delta (y > 0: up)
//   Type(text)           1 frame:     UTF-8 text typed ("\b" deletes, "\n" ends an input field's edit)
//   Key(name)            2 frames:    key down, key up
// busy() holds until the frame that saw the last queued step has ended: once it reads false, every
// handler of every queued gesture has run. A point given as an object is the centre of its rectangle
// on the screen, laid out (Canvas::ForceUpdateCanvases) when the gesture is queued.
//
// The pointer is the mouse; touches are not simulated. Real input written meanwhile (a window's mouse)
// mixes with the steps. Steps advance at the end of frames of Player::Current() (hooked at first use;
// Reset drops what is queued, for tests that make a new Player). Main thread only.
#pragma once
#include <string>

#include "engine/math/math.h"

namespace engine {

class GameObject;

class InputSimulator {
 public:
  static void Press(Vector2 screenPoint);
  static void Release(Vector2 screenPoint);
  static void Click(Vector2 screenPoint);
  // Fewer than one step counts as one.
  static void Drag(Vector2 from, Vector2 to, int steps);
  static void Scroll(Vector2 screenPoint, Vector2 delta);
  static void Type(const std::string& utf8);
  static void Key(const std::string& name);

  // The centre of the object's rectangle on the screen; throws std::invalid_argument for none or an
  // object without a RectTransform.
  static Vector2 ScreenPointOf(GameObject* go);

  static bool busy();
  // Drops the queued steps and lets go of the button (tests).
  static void Reset();
};

}  // namespace engine
