/*
 * Wraps engine tweens for scripts: each operation checks its target, creates a tween, applies
 * easing and unscaled time, attaches the script handle and returns the tween. The Need helpers
 * throw before a tween is created, so a bad target never leaves one running. Settle sets the ease
 * and direction, WithObject and WithoutArgs attach completion handles, and Counter serves both
 * number operations. Handles are moved into the tween's closures, which own them from then on.
 */
#include "ui/tween_helper.h"

#include <stdexcept>

#include "engine/anim/path_tween.h"
#include "engine/anim/text_reveal.h"
#include "engine/anim/tween_runner.h"
#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using engine::Ease;
using engine::GameObject;
using engine::LuaFunction;

namespace {

// The message names the operation, for example "TweenHelper.Move: the object has no
// RectTransform". Since this never returns, callers may dereference right after their check.
[[noreturn]] void Fail(const char* op, const std::string& what) {
  throw std::runtime_error(std::string("TweenHelper.") + op + ": " + what);
}

// Covers both a null pointer and an object that has been destroyed.
GameObject& Need(GameObject* obj, const char* op) {
  if (!engine::IsAlive(obj)) Fail(op, "the object is nil or destroyed");
  return *obj;
}

template <class C>
C& NeedComponent(GameObject* obj, const char* op, const char* name) {
  C* c = Need(obj, op).GetComponent<C>();
  if (!c) Fail(op, std::string("the object has no ") + name);
  return *c;
}

engine::RectTransform& NeedRect(GameObject* obj, const char* op) {
  return NeedComponent<engine::RectTransform>(obj, op, "RectTransform");
}

// The closures own the handle: called once, then released. A closure that is dropped uncalled (kill,
// destroyed target) releases the handle with it.
void CallThenRelease(LuaFunction& handle) {
  // Moved into a local first, so the call and the release do not depend on the closure, which the
  // script may cause to be dropped by killing the tween.
  LuaFunction h = std::move(handle);
  if (!h) return;
  h.Call();
  h.Release();
}

// Returns the tween in its own type so that the result can be passed straight on to WithObject or
// WithoutArgs.
template <class T>
T& Settle(T& t, int ease, bool isFrom) {
  t.SetEase(engine::EaseFromInt(ease)).SetUnscaled();
  if (isFrom) t.From();
  return t;
}

// handle(obj) on completion.
void WithObject(engine::Tween& t, GameObject* obj, LuaFunction handle) {
  // Repeated here because Text, ChineseText, Fade and Path do not go through Settle and would
  // otherwise follow the game's time scale.
  t.SetUnscaled();
  if (handle)
    t.OnComplete([h = std::move(handle), obj]() mutable {
      // Taken out of the closure before the call, for the same reason as in CallThenRelease; this
      // is why the lambda is mutable.
      LuaFunction f = std::move(h);
      f.Call(obj);  // the tween is bound to a component of obj: obj is alive here
      f.Release();
    });
}

// handle() on completion.
void WithoutArgs(engine::Tween& t, LuaFunction handle) {
  // Empty relies on this for unscaled time, as it skips Settle too.
  t.SetUnscaled();
  if (handle) t.OnComplete([h = std::move(handle)]() mutable { CallThenRelease(h); });
}

TweenHelper::TweenPtr Counter(float start, float final, float duration, Ease ease, LuaFunction update) {
  // The getter, the setter and the update closure share this value, so it must outlive this
  // function. The tween writes each step through the setter, and the update closure then hands the
  // stored number to the script.
  auto value = std::make_shared<float>(start);
  auto t = engine::TweenFloat([value] { return *value; }, [value](float v) { *value = v; }, final, duration);
  t->SetEase(ease).SetUnscaled();
  if (update) t->OnUpdate([value, u = std::move(update)] { u.Call(*value); });
  return t;
}

}  // namespace

TweenHelper::TweenPtr TweenHelper::MoveXYZ(GameObject* obj, engine::Vector3 end, int ease, float duration, Fn handle,
                                           bool isFrom) {
  // Uses the plain Transform, so unlike Move it needs no RectTransform.
  auto t = engine::TweenPosition(*Need(obj, "MoveXYZ").transform(), end, duration);
  WithObject(Settle(*t, ease, isFrom), obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::Move(GameObject* obj, engine::Vector2 end, int ease, float duration, Fn handle,
                                        bool isFrom) {
  auto t = engine::TweenAnchoredPosition(NeedRect(obj, "Move"), end, duration);
  WithObject(Settle(*t, ease, isFrom), obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::Move2(GameObject* obj, engine::Vector2 end, int ease, float duration, Fn callback,
                                         bool isFrom) {
  auto t = engine::TweenAnchoredPosition(NeedRect(obj, "Move2"), end, duration);
  Settle(*t, ease, isFrom);
  // The callback is called in place and not moved out, so its handle is released when the tween
  // drops the closure.
  if (callback) t->OnComplete([c = std::move(callback)] { c.Call(); });
  return t;
}

TweenHelper::TweenPtr TweenHelper::Size(GameObject* obj, engine::Vector2 end, int ease, float duration, Fn handle,
                                        bool isFrom) {
  auto t = engine::TweenSizeDelta(NeedRect(obj, "Size"), end, duration);
  WithObject(Settle(*t, ease, isFrom), obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::ScaleXYZ(GameObject* obj, engine::Vector3 end, int ease, float duration, Fn handle) {
  auto t = engine::TweenLocalScale(*Need(obj, "ScaleXYZ").transform(), end, duration);
  WithObject(Settle(*t, ease, false), obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::Scale(GameObject* obj, engine::Vector2 end, int ease, float duration, Fn handle) {
  auto t = engine::TweenLocalScale(NeedRect(obj, "Scale"), {end.x, end.y, 0}, duration);
  WithObject(Settle(*t, ease, false), obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::Scale2(engine::Transform* tr, engine::Vector3 end, int ease, float duration,
                                          Fn handle) {
  // Checked by hand because Need accepts only a GameObject. The completion handle gets no argument
  // for the same reason: no object was passed in.
  if (!engine::IsAlive(tr)) Fail("Scale2", "the transform is nil or destroyed");
  auto t = engine::TweenLocalScale(*tr, end, duration);
  WithoutArgs(Settle(*t, ease, false), std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::Text(GameObject* obj, std::string text, float duration, Fn handle, bool rich) {
  auto& label = NeedComponent<engine::Text>(obj, "Text", "Text");
  // There is no ease parameter, so the tween keeps its default easing.
  auto t = engine::TweenText(label, std::move(text), duration, rich, engine::ScrambleMode::Digits);
  WithObject(*t, obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::ChineseText(GameObject* obj, std::string text, float duration, Fn handle,
                                               bool rich) {
  auto& label = NeedComponent<engine::Text>(obj, "ChineseText", "Text");
  auto t = engine::TweenText(label, std::move(text), duration, rich, engine::ScrambleMode::None);
  WithObject(*t, obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::Fade(GameObject* obj, float alpha, float duration, Fn handle) {
  // Need has already proved obj alive, which is what allows the direct use of obj on the next
  // line. An Image wins when both components are present.
  engine::Graphic* g = Need(obj, "Fade").GetComponent<engine::Image>();
  if (!g) g = obj->GetComponent<engine::Text>();
  if (!g) Fail("Fade", "the object has neither an Image nor a Text");
  auto t = engine::TweenAlpha(*g, alpha, duration);
  WithObject(*t, obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::Path(GameObject* obj, std::vector<engine::Vector3> points, int ease, float duration,
                                        Fn handle) {
  auto t = engine::TweenLocalPath(NeedRect(obj, "Path"), std::move(points), duration, 10);
  // Set directly instead of through Settle; WithObject adds the unscaled time.
  t->SetEase(engine::EaseFromInt(ease));
  WithObject(*t, obj, std::move(handle));
  return t;
}

TweenHelper::TweenPtr TweenHelper::Number(float start, float final, float duration, Fn update) {
  // Unset leaves the easing at the library default; NumberEase differs only in passing a chosen
  // one.
  return Counter(start, final, duration, Ease::Unset, std::move(update));
}

TweenHelper::TweenPtr TweenHelper::NumberEase(float start, float final, float duration, int ease, Fn update) {
  return Counter(start, final, duration, engine::EaseFromInt(ease), std::move(update));
}

TweenHelper::TweenPtr TweenHelper::Empty(int value, float duration, Fn handle) {
  // Start and end are equal and the setter discards what it gets, so only the duration matters:
  // Empty(5, 2, h) changes nothing and calls h once the duration of 2 has run out.
  auto t = engine::TweenInt([value] { return value; }, [](int) {}, value, duration);
  WithoutArgs(*t, std::move(handle));
  return t;
}

void TweenHelper::Kill(const TweenPtr& tween) {
  // The null test lets a script pass nil, and the active test makes a repeated kill harmless.
  if (tween && tween->IsActive()) tween->Kill();
}

// Acts on the shared runner, so tweens started outside this class stop as well.
void TweenHelper::KillAll() { engine::TweenRunner::KillAll(); }

// The object is never looked at, so nil is accepted.
void TweenHelper::Pause(GameObject*) {}
