// MouseMoveandScale: drags an orthographic camera over the bounded map with mouse button 0 (or the
// finger the mouse follows): the view moves against the pointer in the horizontal plane (screen x to
// world x, screen y to world z, 0.05 units per pixel) and stays where the camera's view fits the map.
//
// When it starts it reads the screen size and the orthographic size of the camera on its own object,
// works out the clamping bounds and logs them ("leftX:<l> rightX:<r>", then "topY:<t> bottomY:<b>").
// Without a camera on its object it does nothing, and its bounds stay zero.
// Placed by templates. Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/math/math.h"

class MouseMoveandScale : public engine::Behaviour {
 public:
  // The map's edges in world units, shared by every instance.
  static inline float mapLeft = -25.6f, mapRight = 25.6f, mapTop = 14.4f, mapBottom = -14.4f;
  static constexpr float kUnitsPerPixel = 0.05f;

  engine::Vector2 p1, p2;
  float screenWith = 0, screenHeight = 0, aspectRatio = 0, orthographicSize = 0, cameraHeight = 0, cameraWidth = 0;
  float leftX = 0, rightX = 0, topY = 0, bottomY = 0;

 protected:
  void Start() override;
  void Update() override;

 private:
  void Clamp();
  bool ready_ = false;
};
