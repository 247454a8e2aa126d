// The tweens of objects and values. Each function makes a ValueTween, starts it on the TweenRunner and
// returns it for further settings (ease, From, unscaled time, callbacks) made before the next frame.
// Object tweens are bound to the component they write: destroying it (or its game object) stops them.
// Getter/setter tweens are bound to nothing; whatever their setter touches must outlive them (or be
// checked by the setter). Main thread only.
#pragma once
#include <functional>
#include <memory>

#include "engine/anim/value_tween.h"
#include "engine/math/vector.h"

namespace engine {

class Transform;
class RectTransform;
class Graphic;

template <class V>
using ValueTweenPtr = std::shared_ptr<ValueTween<V>>;

// World and local position.
ValueTweenPtr<Vector3> TweenPosition(Transform& t, Vector3 end, float duration);
ValueTweenPtr<Vector3> TweenLocalPosition(Transform& t, Vector3 end, float duration);
// The layout rectangle's anchored position and size delta.
ValueTweenPtr<Vector2> TweenAnchoredPosition(RectTransform& rt, Vector2 end, float duration);
ValueTweenPtr<Vector2> TweenSizeDelta(RectTransform& rt, Vector2 end, float duration);
ValueTweenPtr<Vector3> TweenLocalScale(Transform& t, Vector3 end, float duration);
// The alpha of an image's or a text's colour.
ValueTweenPtr<float> TweenAlpha(Graphic& g, float end, float duration);
// From get() (read now) to `end`, written through set().
ValueTweenPtr<float> TweenFloat(const std::function<float()>& get, std::function<void(float)> set, float end,
                                float duration);
ValueTweenPtr<int> TweenInt(const std::function<int()>& get, std::function<void(int)> set, int end, float duration);

}  // namespace engine
