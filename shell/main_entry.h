// Main: the entry component of the start scene. Before its first frame it creates the registry and
// sends "StartUp" once (the command is removed afterwards, so start-up cannot run twice). It tells the
// scripts' network module when the application quits or changes focus; pausing does nothing.
// Main thread.
#pragma once
#include "engine/core/behaviour.h"

class Main : public engine::Behaviour {
 protected:
  void Start() override;
  void OnApplicationQuit() override;
  void OnApplicationFocus(bool focused) override;
};
