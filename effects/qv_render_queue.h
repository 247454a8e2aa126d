// QvRenderQueue and QvRenderQueueUI: put a scene renderer among the UI canvases by sorting layer and
// order. QvRenderQueue sorts its own object's renderer on the layer "Default"; QvRenderQueueUI sorts
// the renderer of `go` on `layer` ("UI"). Both act when they start and every frame while enabled, on a
// renderer that has a material; with `runOnlyOnce` they switch themselves off after the first pass.
// Main thread only.
#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class Renderer;
}  // namespace engine

class QvRenderQueue : public engine::Behaviour {
 public:
  int sortOrder = 11;
  bool runOnlyOnce = true;

 protected:
  void Start() override;
  void Update() override;

 private:
  void Pass();
};

class QvRenderQueueUI : public engine::Behaviour {
 public:
  int sortOrder = 30;
  bool runOnlyOnce = true;
  engine::Ref<engine::GameObject> go;
  std::string layer = "UI";

 protected:
  void Start() override;
  void Update() override;

 private:
  void Pass();
};
