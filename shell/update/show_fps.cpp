/*
 * Update counts frames and, once the interval has passed, turns the count into a rate; OnGUI draws
 * that same rate until the next reading.
 */
#include "shell/update/show_fps.h"

#include "engine/core/format.h"
#include "engine/core/time.h"

ScreenScaleHooks& ShowFPS::ScaleHooks() {
  static ScreenScaleHooks hooks;
  return hooks;
}

engine::GUIStyle ShowFPS::DefaultStyle() {
  engine::GUIStyle s;
  s.fontSize = 50;
  s.normal.textColor = engine::Color::red();
  return s;
}

void ShowFPS::Start() {
  f_LastInterval = engine::Time::realtimeSinceStartup();
  i_Frames = 0;
}

void ShowFPS::Update() {
  ++i_Frames;
  float now = engine::Time::realtimeSinceStartup();
  if (now > f_LastInterval + f_UpdateInterval) {
    // Divides by the time really elapsed, not the interval: 30 frames over 0.6 s read 50, where
    // 0.5 s would give 60.
    f_Fps = static_cast<float>(i_Frames) / (now - f_LastInterval);
    i_Frames = 0;
    f_LastInterval = now;
  }
}

void ShowFPS::OnGUI() {
  if (ScaleHooks().begin) ScaleHooks().begin();
  engine::GUI::Label(engine::Rect(0, 0, 200, 200), engine::FormatNumber(f_Fps, "f2"), style);
  if (ScaleHooks().end) ScaleHooks().end();
}
