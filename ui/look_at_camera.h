// LookAtCamera: a billboard. Every frame it turns its object to look along the camera's backward
// direction, with the camera's up as up, so the object shows its front to the camera.
// When it starts without a camera it takes the transform of the scene object named "GuiCamera";
// with none it stays as it is. Placed by templates. Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/transform.h"

class LookAtCamera : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> mCamera;

 protected:
  void Start() override;
  void Update() override;
};
