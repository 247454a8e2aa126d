// QvLuaCallback: the pointer position and the screen size for scripts. All static; scripts may also
// make an instance (QvLuaCallback.New()), which carries nothing. Main thread only.
#pragma once
#include "engine/math/vector.h"

class QvLuaCallback {
 public:
  // In screen pixels, origin at the bottom-left; z is 0.
  static engine::Vector3 GetPointerPosition();
  static int GetScreenWidth();
  static int GetScreenHeight();
};
