// ShowFPS: an on-screen frame-rate readout on the manager host object, switched on and off by
// QvUtil::ShowFPS. Every f_UpdateInterval seconds of real time it takes a reading (frames counted over
// the real time elapsed) and draws it with two decimals in the immediate-mode overlay, laid out for the
// design screen through the screen scaling helpers. Main thread only.
#pragma once
#include <functional>

#include "engine/core/behaviour.h"
#include "engine/ui/gui.h"

// Screen scaling for immediate-mode drawing lives with the UI (ScreenScaleUtil); whoever links it
// installs these. Empty: drawn unscaled.
struct ScreenScaleHooks {
  std::function<void()> begin;  // ScreenScaleUtil.BeginScreenScale()
  std::function<void()> end;    // ScreenScaleUtil.EndScreenScale()
};

class ShowFPS : public engine::Behaviour {
 public:
  static ScreenScaleHooks& ScaleHooks();
  static engine::GUIStyle DefaultStyle();

  float f_UpdateInterval = 0.5f;
  float f_LastInterval = 0;                 // real time of the last reading
  int i_Frames = 0;                         // frames since then
  float f_Fps = 0;                          // the last reading
  engine::GUIStyle style = DefaultStyle();  // size 50, red

 protected:
  void Start() override;
  void Update() override;
  void OnGUI() override;
};
