// BlackPanel: a full-screen panel under the fixed UI root whose top edge moves down on screens with a
// notch. Cloned from the built-in template "BlackPanel" right after the loading screen; lives as long as
// the application. It does not record itself as the singleton at creation: Instance() finds it.
// At creation it becomes QvUtil's receiver of SetLiuHaiStat. Main thread only.
#pragma once
#include "shell/base/component_singleton.h"

class BlackPanel : public ComponentSingleton<BlackPanel> {
 public:
  // The notch's height in the fixed root's units.
  static constexpr float kNotchInset = 55;

  // true: the top edge moves down by the notch; false changes nothing.
  void UpdateScreen(bool isLiuHai);

 protected:
  void Awake() override;
};
