/*
 * Builds tweens for transforms, layout rectangles, graphics and plain values. The public functions
 * read the present value as the start and pass it with a setter to Start, which makes the
 * ValueTween, adds it to the TweenRunner and returns it. Component tweens name their component as
 * the target; getter/setter tweens pass null.
 */
#include "engine/anim/tweens.h"

#include "engine/anim/tween_runner.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {
// The setters capture the raw target: the tween calls them only while the target is alive.
template <class V>
ValueTweenPtr<V> Start(const Object* target, V start, V end, float duration, std::function<void(V)> set) {
  auto t = std::make_shared<ValueTween<V>>(target, start, end, duration, std::move(set));
  TweenRunner::Add(t);
  return t;
}
}  // namespace

ValueTweenPtr<Vector3> TweenPosition(Transform& t, Vector3 end, float duration) {
  // V is spelled out in these calls because it cannot be deduced from a lambda given for a
  // std::function parameter.
  return Start<Vector3>(&t, t.position(), end, duration, [p = &t](Vector3 v) { p->set_position(v); });
}

ValueTweenPtr<Vector3> TweenLocalPosition(Transform& t, Vector3 end, float duration) {
  return Start<Vector3>(&t, t.localPosition(), end, duration, [p = &t](Vector3 v) { p->set_localPosition(v); });
}

ValueTweenPtr<Vector2> TweenAnchoredPosition(RectTransform& rt, Vector2 end, float duration) {
  return Start<Vector2>(&rt, rt.anchoredPosition(), end, duration,
                        [p = &rt](Vector2 v) { p->set_anchoredPosition(v); });
}

ValueTweenPtr<Vector2> TweenSizeDelta(RectTransform& rt, Vector2 end, float duration) {
  return Start<Vector2>(&rt, rt.sizeDelta(), end, duration, [p = &rt](Vector2 v) { p->set_sizeDelta(v); });
}

ValueTweenPtr<Vector3> TweenLocalScale(Transform& t, Vector3 end, float duration) {
  return Start<Vector3>(&t, t.localScale(), end, duration, [p = &t](Vector3 v) { p->set_localScale(v); });
}

ValueTweenPtr<float> TweenAlpha(Graphic& g, float end, float duration) {
  return Start<float>(&g, g.color().a, end, duration, [p = &g](float a) {
    // The colour is read again at each step and just its alpha replaced, so red, green or blue set
    // by other code during the run survive.
    Color c = p->color();
    c.a = a;
    p->set_color(c);
  });
}

ValueTweenPtr<float> TweenFloat(const std::function<float()>& get, std::function<void(float)> set, float end,
                                float duration) {
  return Start<float>(nullptr, get(), end, duration, std::move(set));
}

ValueTweenPtr<int> TweenInt(const std::function<int()>& get, std::function<void(int)> set, int end, float duration) {
  // A run from 0 to 3 at an eased 0.5 gives 1.5, which lround turns into 2.
  return Start<int>(nullptr, get(), end, duration, std::move(set));
}

}  // namespace engine
