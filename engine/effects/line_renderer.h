// LineRenderer: a polyline drawn as one quad per segment, `startWidth` at the first point narrowing
// (or widening) linearly to `endWidth` at the last, coloured from `startColor` to `endColor` along its
// length. Each quad is widened across the segment as seen by the camera, so a line stays flat towards
// it. Points are world positions, or local to the object without `useWorldSpace`. Main thread only.
#pragma once
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> positions{{0, 0, 0}, {0, 0, 1}};
  float startWidth = 1;
  float endWidth = 1;
  Color startColor = Color::white();
  Color endColor = Color::white();
  bool useWorldSpace = true;

  int positionCount() const { return static_cast<int>(positions.size()); }
  // Grows with points at the origin or drops the last ones.
  void set_positionCount(int n);
  // An index outside the points logs an error and changes nothing.
  void SetPosition(int index, Vector3 p);
  Vector3 GetPosition(int index) const;
  void SetPositions(const std::vector<Vector3>& ps) { positions = ps; }

  void Collect(DrawList& out, const Camera& camera) override;
  Bounds bounds() const override;
};

}  // namespace engine
