// TweenHelper: the scripts' tween operations. Each one starts one engine tween (engine/anim) with fixed
// settings, on unscaled time (it keeps its speed when the game's time scale changes or is 0), and returns
// the tween as the script's handle (usable with Kill).
//
// Script handles: a completion handle is called as listed, then released. A tween that is killed, or
// whose target is destroyed, releases its handles without calling them, so nothing leaks per kill; the
// update handle of Number/NumberEase is released when its tween completes or is killed. An absent (nil)
// handle is allowed. The target of an object tween is the component it writes: destroying it stops the
// tween at once. An object without the component an operation animates raises an error to the script.
// `ease` is the standard numbering (engine/anim/ease.h); 0 (Unset) is the library default.
// Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/lua/lua_handle.h"
#include "engine/math/vector.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class TweenHelper {
 public:
  using TweenPtr = engine::TweenPtr;
  using Fn = engine::LuaFunction;

  // World position. handle(obj) on completion.
  static TweenPtr MoveXYZ(engine::GameObject* obj, engine::Vector3 end, int ease, float duration, Fn handle,
                          bool isFrom);
  // Anchored position of the layout rectangle. handle(obj) on completion.
  static TweenPtr Move(engine::GameObject* obj, engine::Vector2 end, int ease, float duration, Fn handle, bool isFrom);
  // As Move; `callback` is a plain callback, called with no arguments.
  static TweenPtr Move2(engine::GameObject* obj, engine::Vector2 end, int ease, float duration, Fn callback,
                        bool isFrom);
  // Size delta of the layout rectangle. handle(obj) on completion.
  static TweenPtr Size(engine::GameObject* obj, engine::Vector2 end, int ease, float duration, Fn handle, bool isFrom);
  // Local scale of the object. handle(obj) on completion.
  static TweenPtr ScaleXYZ(engine::GameObject* obj, engine::Vector3 end, int ease, float duration, Fn handle);
  // Local scale of the layout rectangle to (x, y, 0). handle(obj) on completion.
  static TweenPtr Scale(engine::GameObject* obj, engine::Vector2 end, int ease, float duration, Fn handle);
  // Local scale of `t`. handle() on completion.
  static TweenPtr Scale2(engine::Transform* t, engine::Vector3 end, int ease, float duration, Fn handle);
  // Reveals `text` on the object's text widget; hidden characters show random digits.
  static TweenPtr Text(engine::GameObject* obj, std::string text, float duration, Fn handle, bool rich);
  // As Text, without scrambling.
  static TweenPtr ChineseText(engine::GameObject* obj, std::string text, float duration, Fn handle, bool rich);
  // Alpha of the object's image; of its text widget only when it has no image.
  static TweenPtr Fade(engine::GameObject* obj, float alpha, float duration, Fn handle);
  // Local position of the layout rectangle along a linear 3D path through `points` (resolution 10).
  static TweenPtr Path(engine::GameObject* obj, std::vector<engine::Vector3> points, int ease, float duration,
                       Fn handle);
  // A float from start to final; update(value) after every step, no completion call.
  static TweenPtr Number(float start, float final, float duration, Fn update);
  static TweenPtr NumberEase(float start, float final, float duration, int ease, Fn update);
  // A pure delay: an int tweened from `value` to itself. handle() on completion.
  static TweenPtr Empty(int value, float duration, Fn handle);
  // Stops the tween if still active, without completing it. Nothing for a finished tween or nil.
  static void Kill(const TweenPtr& tween);

  // Stops every tween without completing them.
  void KillAll();
  // Does nothing (kept for the scripts that call it).
  void Pause(engine::GameObject* obj);
};
