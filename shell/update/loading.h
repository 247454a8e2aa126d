// Loading: a plain show/hide panel under the fixed UI root. It records itself as the singleton at
// creation. Nothing native calls Show or Hide; the scripts do. Main thread only.
#pragma once
#include "shell/base/component_singleton.h"

class Loading : public ComponentSingleton<Loading> {
 public:
  void Show();  // active
  void Hide();  // inactive

 protected:
  void Awake() override;
};
