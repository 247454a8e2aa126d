/*
 * Pans the camera object by the pointer's movement between frames while button 0 is held. Start
 * works out the limits for the camera's centre once and only then sets ready_, which Update tests
 * first. Update then moves the object and calls Clamp, so each drag step ends with a corrected
 * position.
 */
#include "ui/mouse_moveand_scale.h"

#include "engine/core/format.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"

using engine::Input;
using engine::ToString;

void MouseMoveandScale::Start() {
  auto* cam = GetComponent<engine::Camera>();
  if (!cam) return;
  screenWith = static_cast<float>(engine::Screen::width());
  screenHeight = static_cast<float>(engine::Screen::height());
  aspectRatio = screenHeight > 0 ? screenWith / screenHeight : 0;
  orthographicSize = cam->orthographicSize;
  cameraHeight = 2 * orthographicSize;
  cameraWidth = cameraHeight * aspectRatio;
  // The limits lie half a view inside the map edges. With a 16:9 screen and orthographicSize 5 the
  // view is about 17.78 by 10, so x may run from about -16.71 to 16.71 and z from -9.4 to 9.4.
  leftX = mapLeft + cameraWidth / 2;
  rightX = mapRight - cameraWidth / 2;
  topY = mapTop - cameraHeight / 2;
  bottomY = mapBottom + cameraHeight / 2;
  engine::Log::Info("leftX:" + ToString(leftX) + " rightX:" + ToString(rightX));
  engine::Log::Info("topY:" + ToString(topY) + " bottomY:" + ToString(bottomY));
  ready_ = true;
}

void MouseMoveandScale::Update() {
  if (!ready_) return;
  engine::Vector3 mouse = Input::mousePosition();
  if (Input::GetMouseButtonDown(0)) p1 = {mouse.x, mouse.y};
  if (!Input::GetMouseButton(0)) return;
  p2 = {mouse.x, mouse.y};
  engine::Vector2 d = p2 - p1;
  engine::Transform* t = transform();
  t->set_localPosition(t->localPosition() + engine::Vector3(d.x, 0, d.y) * -kUnitsPerPixel);
  Clamp();
  // Makes d the step since the last frame; otherwise the whole offset from the press would be
  // added again every frame.
  p1 = p2;
}

void MouseMoveandScale::Clamp() {
  engine::Transform* t = transform();
  engine::Vector3 p = t->localPosition();
  if (p.x < leftX) p.x = leftX;
  if (p.x > rightX) p.x = rightX;
  if (p.z > topY) p.z = topY;
  if (p.z < bottomY) p.z = bottomY;
  t->set_localPosition(p);
}
