/*
 * Keeps a list of the enabled cameras and converts points between world, viewport and screen.
 * World and screen meet in the viewport: one side uses the object's placement and the view's half
 * extents, the other only the pixel rectangle. Nothing is cached, so a changed field, transform or
 * screen size counts from the next call.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/platform/application.h"

namespace engine {

namespace {
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

// Erases here as well as in OnDisable, so no pointer to a destroyed camera can stay listed;
// erasing an absent one does nothing.
Camera::~Camera() { std::erase(Registry(), this); }

void Camera::OnEnable() {
  // The search keeps a camera from being listed twice. A re-enabled camera goes to the end, which
  // can change which one main() finds first.
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
}
void Camera::OnDisable() { std::erase(Registry(), this); }

const std::vector<Camera*>& Camera::allCameras() { return Registry(); }

Camera* Camera::main() {
  for (Camera* c : Registry()) {
    if (c->CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

Rect Camera::pixelRect() const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}
int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height); }
float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
  Transform* t = transform();
  // The object's scale is left out, so a scaled parent or object does not distort the view. The z
  // flip turns the object's +z forward into view space's -z.
  return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()) * Matrix4x4::Scale({1, 1, -1});
}

Matrix4x4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().inverse(); }

Matrix4x4 Camera::projectionMatrix() const {
  if (orthographic) {
    float h = orthographicSize, w = h * aspect();
    return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

// Half extents of the view at distance `z` in front of the camera.
static Vector2 HalfExtentsAt(const Camera& c, float z) {
  // In perspective the half height grows with distance: 60 degrees at z = 10 gives 10 * tan(30°),
  // about 5.77.
  float h = c.orthographic ? c.orthographicSize : z * std::tan(c.fieldOfView * Mathf::Deg2Rad / 2);
  return {h * c.aspect(), h};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
  float z = -v.z;
  Vector2 half = HalfExtentsAt(*this, orthographic ? 1.0f : z);
  // A perspective point level with the camera has zero extents; the centre is returned instead of
  // dividing by zero.
  if (half.x == 0 || half.y == 0) return {0.5f, 0.5f, z};
  return {(v.x / half.x + 1) / 2, (v.y / half.y + 1) / 2, z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
  Vector2 half = HalfExtentsAt(*this, vp.z);
  // Undoes WorldToViewportPoint: with an orthographicSize of 5, vp.y = 0.75 becomes (1.5 - 1) * 5
  // = 2.5.
  Vector3 view((vp.x * 2 - 1) * half.x, (vp.y * 2 - 1) * half.y, -vp.z);
  return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  Rect r = pixelRect();
  return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(Vector3 vp) const {
  Vector3 nearPt = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
  if (orthographic) return Ray(nearPt, transform()->forward());
  return Ray(nearPt, nearPt - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

}  // namespace engine
