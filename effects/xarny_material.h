// XarnyMaterial: drives an effect mesh's material: its "_TintColor" with the alpha shaped by
// `alphaCurve` over the game's running time (seconds since the application started, not since the
// effect did), the main texture's tiling, and a steady texture scroll. With `life` above 0 the object
// destroys itself ("XarnyDelete") that many seconds after it starts. Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/effects/curve.h"
#include "engine/math/math.h"
#include "engine/render/renderer.h"

class XarnyMaterial : public engine::Behaviour {
 public:
  float life = 0;  // 0: forever
  engine::Color _TintColor{0.5f, 0.5f, 0.5f, 0.5f};
  engine::AnimationCurve alphaCurve = engine::AnimationCurve::Constant(0, 2, 1);
  engine::Vector2 UVTile{1, 1};
  engine::Vector2 UVSpeed{0, 0};
  engine::Ref<engine::Renderer> myRender;

  void XarnyDelete();

 protected:
  void Start() override;
  void Update() override;
};
