/*
 * Plays queued gestures into the live input state, one step per frame. The public calls build
 * steps and pass them to Queue, which writes the first at once if nothing is waiting; AtFrameEnd,
 * hooked to the player's frame end, drops the step that has been seen and writes the next. Queue,
 * write stamp and hook claim sit in one static state, and busy() simply reports whether the queue
 * still holds a step.
 */
#include "engine/ui/input_simulator.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/player_installation.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_runtime.h"

namespace engine {

namespace {

struct Step {
  enum class Kind { Pointer, Scroll, Text, Key } kind = Kind::Pointer;
  Vector2 position;
  bool down = false;  // pointer: button 0; key: the key
  Vector2 scroll;
  std::string text;  // typed text or key name
};

// Invariant: the front step, when there is one, is written to the live input state; it is dropped
// once a frame that began after the write has ended.
struct State {
  std::deque<Step> queue;
  int writtenAt = 0;  // Time::frameCount() when the front step was written
  PlayerInstallation installed;
};

State& S() {
  static State s;
  return s;
}

void Write(const Step& s) {
  switch (s.kind) {
    case Step::Kind::Pointer:
      Input::SetMousePosition(s.position);
      Input::SetMouseButton(0, s.down);
      break;
    case Step::Kind::Scroll:
      Input::SetMousePosition(s.position);
      Input::AddScroll(s.scroll);
      break;
    case Step::Kind::Text: Input::InjectText(s.text); break;
    case Step::Kind::Key: Input::SetKey(s.text, s.down); break;
  }
  S().writtenAt = Time::frameCount();
}

void AtFrameEnd() {
  State& s = S();
  // A step written during frame 10 survives that frame's end, since the input stage may already
  // have run; the end of frame 11 drops it and writes its successor, stamped 11.
  if (s.queue.empty() || Time::frameCount() <= s.writtenAt) return;
  s.queue.pop_front();
  if (!s.queue.empty()) Write(s.queue.front());
}

void EnsureHooked() {
  UIRuntime::EnsureInstalled();  // the input stage that takes the live state each frame
  Player* p = Player::Current();
  if (!p) return;
  // A null token means no hook is added here. Otherwise the lambda's copy keeps the token alive as
  // long as the hook exists.
  std::shared_ptr<int> token = S().installed.Claim(*p);
  if (!token) return;
  p->AddHook(FrameStage::FrameEnd, [token] { AtFrameEnd(); });
}

void Queue(std::initializer_list<Step> steps) {
  EnsureHooked();
  State& s = S();
  // Must be read before the insert. If steps were already waiting, the front one is written, and
  // writing it again could repeat a scroll or typed text.
  const bool idle = s.queue.empty();
  s.queue.insert(s.queue.end(), steps);
  if (idle && !s.queue.empty()) Write(s.queue.front());
}

Step PointerAt(Vector2 p, bool down) {
  Step s;
  s.position = p;
  s.down = down;
  return s;
}

}  // namespace

void InputSimulator::Press(Vector2 p) { Queue({PointerAt(p, true)}); }
void InputSimulator::Release(Vector2 p) { Queue({PointerAt(p, false)}); }
void InputSimulator::Click(Vector2 p) { Queue({PointerAt(p, true), PointerAt(p, false)}); }

void InputSimulator::Drag(Vector2 from, Vector2 to, int steps) {
  steps = std::max(steps, 1);
  Press(from);
  for (int i = 1; i <= steps; ++i) {
    // t starts at 1/steps because Press already covers the start point: 4 steps from x = 0 to 100
    // move to 25, 50, 75 and 100.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    Queue({PointerAt(from + (to - from) * t, true)});
  }
  Release(to);
}

void InputSimulator::Scroll(Vector2 p, Vector2 delta) {
  Step s;
  s.kind = Step::Kind::Scroll;
  s.position = p;
  s.scroll = delta;
  Queue({s});
}

void InputSimulator::Type(const std::string& utf8) {
  Step s;
  s.kind = Step::Kind::Text;
  s.text = utf8;
  Queue({s});
}

void InputSimulator::Key(const std::string& name) {
  Step down;
  down.kind = Step::Kind::Key;
  down.text = name;
  down.down = true;
  Step up = down;
  up.down = false;
  Queue({down, up});
}

Vector2 InputSimulator::ScreenPointOf(GameObject* go) {
  if (!IsAlive(go)) throw std::invalid_argument("InputSimulator: no object to point at");
  RectTransform* rt = AsRect(go->transform());
  if (!rt) throw std::invalid_argument("InputSimulator: " + go->name() + " has no RectTransform");
  // Pending layout is settled first, so the corners read below are the ones the player would see.
  Canvas::ForceUpdateCanvases();
  Canvas* canvas = go->GetComponentInParent<Canvas>();
  Camera* cam = canvas ? canvas->rootCanvas()->eventCamera() : nullptr;
  auto corners = rt->GetWorldCorners();
  // Corners 0 and 2 are diagonal, so their midpoint is the centre even when the rectangle is
  // rotated.
  return RectTransformUtility::WorldToScreenPoint(cam, (corners[0] + corners[2]) * 0.5f);
}

bool InputSimulator::busy() { return !S().queue.empty(); }

void InputSimulator::Reset() {
  if (!S().queue.empty()) Input::SetMouseButton(0, false);
  S().queue.clear();
}

}  // namespace engine
