/*
 * Computes a scale and centring matrix from the design size and the screen size, and applies it to
 * GUI drawing between a begin and an end call. All state sits in one ScaleState that State()
 * prepares on first use. The setters and Update refresh the stored matrix and rate through
 * Recompute. A screen resize alone changes nothing stored until Update is called.
 */
#include "ui/screen_scale_util.h"

#include "engine/platform/application.h"
#include "engine/ui/gui.h"

using engine::Matrix4x4;
using engine::Vector2;

namespace {

struct ScaleState {
  bool ready = false;
  Matrix4x4 scaleMatrix = Matrix4x4::identity();
  ScreenScaleType scaleType = ScreenScaleType::None;
  Vector2 screenSize{800, 480};
  float scaleRate = 1;
  std::vector<Matrix4x4> lstMats;
};

// Gives the state without preparing it; the static is built on the first call.
ScaleState& Raw() {
  static ScaleState s;
  return s;
}

void Recompute(ScaleState& s) {
  // The rate is passed by reference, so this one call refreshes both scaleMatrix and scaleRate.
  s.scaleMatrix = ScreenScaleUtil::GetScreenScaleMatrix(s.screenSize, s.scaleType, s.scaleRate);
}

// The first access switches the type from None to Fit and computes the matrix, so a plain read
// already gives a scaled result.
ScaleState& State() {
  ScaleState& s = Raw();
  if (!s.ready) {
    s.ready = true;
    s.scaleType = ScreenScaleType::Fit;
    Recompute(s);
  }
  return s;
}

}  // namespace

const Matrix4x4& ScreenScaleUtil::ScaleMatrix() { return State().scaleMatrix; }
float ScreenScaleUtil::ScaleRate() { return State().scaleRate; }
ScreenScaleType ScreenScaleUtil::ScaleType() { return State().scaleType; }
Vector2 ScreenScaleUtil::ScreenSize() { return State().screenSize; }

void ScreenScaleUtil::set_ScaleType(ScreenScaleType type) {
  ScaleState& s = State();
  if (s.scaleType == type) return;
  s.scaleType = type;
  Recompute(s);
}

void ScreenScaleUtil::set_ScreenSize(Vector2 size) {
  ScaleState& s = State();
  if (s.screenSize == size) return;
  s.screenSize = size;
  Recompute(s);
}

void ScreenScaleUtil::Update() { Recompute(State()); }

Matrix4x4 ScreenScaleUtil::GetScreenScaleMatrix(Vector2 designSize, ScreenScaleType type) {
  float rate = 1;
  return GetScreenScaleMatrix(designSize, type, rate);
}

Matrix4x4 ScreenScaleUtil::GetScreenScaleMatrix(Vector2 designSize, ScreenScaleType type, float& rate) {
  rate = 1;
  // None leaves before the screen is read, with rate 1 and no offset.
  if (type == ScreenScaleType::None) return Matrix4x4::identity();
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  const bool narrower = w / h < designSize.x / designSize.y;
  // On a 1600 x 1200 screen with an 800 x 480 design, 1.33 < 1.67 makes it narrower: Fit takes
  // 1600 / 800 = 2, Full takes 1200 / 480 = 2.5. Center matches neither test and keeps rate 1.
  if (type == ScreenScaleType::Fit) rate = narrower ? w / designSize.x : h / designSize.y;
  if (type == ScreenScaleType::Full) rate = narrower ? h / designSize.y : w / designSize.x;
  // Splits the spare space evenly: in that example Fit gives (0, 120), while Full gives (-200, 0)
  // and overflows equally left and right.
  const engine::Vector3 offset{(w - designSize.x * rate) * 0.5f, (h - designSize.y * rate) * 0.5f, 0};
  return Matrix4x4::TRS(offset, engine::Quaternion::identity(), {rate, rate, 1});
}

void ScreenScaleUtil::BeginScreenScale() {
  ScaleState& s = State();
  // A saved matrix marks an open section, so the list holds at most one entry and a single end
  // closes the section.
  if (!s.lstMats.empty()) return;
  s.lstMats.push_back(engine::GUI::matrix());
  engine::GUI::set_matrix(engine::GUI::matrix() * s.scaleMatrix);
}

void ScreenScaleUtil::BeginScreenScale(ScreenScaleType type) {
  ScaleState& s = State();
  if (!s.lstMats.empty()) return;
  s.lstMats.push_back(engine::GUI::matrix());
  engine::GUI::set_matrix(engine::GUI::matrix() * GetScreenScaleMatrix(s.screenSize, type));
}

void ScreenScaleUtil::EndScreenScale() {
  // Raw is enough: if the state was never prepared, no section can be open.
  ScaleState& s = Raw();
  if (s.lstMats.empty()) return;
  engine::GUI::set_matrix(s.lstMats.back());
  s.lstMats.pop_back();
}

void ScreenScaleUtil::ResetForTests() { Raw() = ScaleState(); }
