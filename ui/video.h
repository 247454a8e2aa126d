// video: reports the end of the clip played by the VideoPlayer on its object to the script function
// CreatePanel.OnVideoEnd (no arguments), once per end.
//
// At Start it takes the object's player into `mvideo` (a player set beforehand, for example by a
// template reference, stays when the object has none) and subscribes to its end; it unsubscribes when
// destroyed. OnVideoStop stops the clip when there is a player; it is a registered method, so a widget
// in a template (or SendMessage) can call it by name. Scripts see the class but no operation.
// Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/video/video_player.h"

class video : public engine::Behaviour {
 public:
  engine::Ref<engine::VideoPlayer> mvideo;

  void OnVideoStop();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::VideoPlayer> subscribed_;
  int listener_ = 0;
};
