// ScreenScaleUtil: scales immediate-mode drawing laid out for a design screen (800 x 480 by default) to
// the real screen, centred. Everything is static.
//
// The current matrix and rate follow `ScaleType` and `ScreenSize`; they are computed on first use for
// the screen of that moment and again on a change or Update(). Begin/EndScreenScale open and close a
// scaled drawing section around GUI::matrix(); sections do not nest (a begin inside one does nothing).
// Main thread only.
#pragma once
#include <vector>

#include "engine/math/math.h"

enum class ScreenScaleType { None = 0, Center = 1, Fit = 2, Full = 3 };

class ScreenScaleUtil {
 public:
  static const engine::Matrix4x4& ScaleMatrix();
  static float ScaleRate();
  static ScreenScaleType ScaleType();
  static void set_ScaleType(ScreenScaleType type);  // a different value recomputes
  static engine::Vector2 ScreenSize();
  static void set_ScreenSize(engine::Vector2 size);  // a different size recomputes
  static void Update();                              // recomputes for the current screen

  // For the current screen; nothing is stored.
  static engine::Matrix4x4 GetScreenScaleMatrix(engine::Vector2 designSize, ScreenScaleType type);
  static engine::Matrix4x4 GetScreenScaleMatrix(engine::Vector2 designSize, ScreenScaleType type, float& rate);

  static void BeginScreenScale();
  // With the matrix for `type` and the stored design size; the stored rate is kept.
  static void BeginScreenScale(ScreenScaleType type);
  static void EndScreenScale();

  // Back to the state before first use (tests).
  static void ResetForTests();
};
