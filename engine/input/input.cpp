/*
 * Keeps three snapshots of the input state: live, frame and previous. The host's setters change
 * live, the getters read frame, and the Down and Up queries compare frame with previous.
 * BeginFrame moves the snapshots along, so a setter's effect becomes visible only after the next
 * call.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <set>

namespace engine {

namespace {

struct State {
  Vector2 mouse;
  bool buttons[3] = {false, false, false};
  Vector2 scroll;
  std::vector<Touch> touches;
  std::string text;
  std::string composition;
  std::set<std::string> keys;
};

struct InputData {
  State live;
  State frame;
  State previous;
  // Kept outside the snapshots, so a change is visible at once and BeginFrame leaves it alone.
  bool touchSupported = false;
};

InputData& Data() {
  static InputData d;
  return d;
}

bool ValidButton(int b) { return b >= 0 && b < 3; }

}  // namespace

Vector3 Input::mousePosition() { return {Data().frame.mouse.x, Data().frame.mouse.y, 0}; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && Data().frame.buttons[b]; }
// True only in the first frame of a press: with the button held over two BeginFrame calls,
// previous is false after the first and true after the second.
bool Input::GetMouseButtonDown(int b) {
  return ValidButton(b) && Data().frame.buttons[b] && !Data().previous.buttons[b];
}
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && !Data().frame.buttons[b] && Data().previous.buttons[b]; }
Vector2 Input::mouseScrollDelta() { return Data().frame.scroll; }
int Input::touchCount() { return static_cast<int>(Data().frame.touches.size()); }
Touch Input::GetTouch(int i) {
  const auto& t = Data().frame.touches;
  return i >= 0 && i < static_cast<int>(t.size()) ? t[static_cast<size_t>(i)] : Touch{};
}
bool Input::touchSupported() { return Data().touchSupported; }
// The reference points into the frame snapshot, so its text changes at the next BeginFrame; copy
// it to keep it.
const std::string& Input::inputString() { return Data().frame.text; }
const std::string& Input::compositionString() { return Data().frame.composition; }
bool Input::GetKey(const std::string& n) { return Data().frame.keys.count(n) > 0; }
bool Input::GetKeyDown(const std::string& n) { return GetKey(n) && !Data().previous.keys.count(n); }
bool Input::GetKeyUp(const std::string& n) { return !GetKey(n) && Data().previous.keys.count(n); }

void Input::SetMousePosition(Vector2 p) { Data().live.mouse = p; }
void Input::SetMouseButton(int b, bool down) {
  if (ValidButton(b)) Data().live.buttons[b] = down;
}
// Scroll adds up until BeginFrame takes it: deltas of 1 and 2 are read as 3.
void Input::AddScroll(Vector2 d) { Data().live.scroll += d; }
void Input::InjectTouch(const Touch& t) { Data().live.touches.push_back(t); }
void Input::InjectText(const std::string& s) { Data().live.text += s; }
// Replaces the text rather than appending, and BeginFrame does not clear it, so the host must set
// an empty string when composition ends.
void Input::SetComposition(const std::string& s) { Data().live.composition = s; }
void Input::SetKey(const std::string& n, bool down) {
  if (down)
    Data().live.keys.insert(n);
  else
    Data().live.keys.erase(n);
}
void Input::set_touchSupported(bool on) { Data().touchSupported = on; }

void Input::BeginFrame() {
  InputData& d = Data();
  // This must come before the copy from live, which overwrites frame; the moved-from frame is
  // fully reassigned by that copy.
  d.previous = std::move(d.frame);
  d.frame = d.live;
  // Per-frame events are consumed; held state (position, buttons, keys) carries over.
  d.live.scroll = {};
  d.live.touches.clear();
  d.live.text.clear();
}

void Input::Reset() {
  InputData& d = Data();
  d.live = d.frame = d.previous = State{};
  d.touchSupported = false;
}

}  // namespace engine
