/*
 * Finds a camera transform once at start, then each frame takes the facing from the camera's
 * rotation, not from its position.
 */
#include "ui/look_at_camera.h"

#include "engine/core/game_object.h"

void LookAtCamera::Start() {
  if (mCamera) return;
  if (engine::GameObject* cam = engine::GameObject::Find("GuiCamera")) mCamera = cam->transform();
}

void LookAtCamera::Update() {
  engine::Transform* cam = mCamera.get();
  if (!cam) return;
  engine::Quaternion r = cam->rotation();
  engine::Transform* t = transform();
  // With an unrotated camera the target lies one unit away, at the object's position plus (0, 0,
  // -1).
  t->LookAt(t->position() + r * engine::Vector3(0, 0, -1), r * engine::Vector3::up());
}
