// SceneManager: the framework's holder of the match scene (not engine::SceneManager, which loads engine
// scenes). Attached to the manager host object at start-up and found by the singleton's scene search.
//
// LoadSecne takes the match scene object from an object pool the first time and afterwards only shows it
// again; ExitGame and HideScene switch it and its "Main Camera" off. Names are the scripts'. Main thread.
#pragma once
#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "shell/base/component_singleton.h"

class SceneManager : public ComponentSingleton<SceneManager> {
 public:
  // The match scene; script-visible.
  engine::Ref<engine::GameObject> ballScene;
  // Never used.
  engine::Ref<engine::GameObject> clubScene;

  // The next available object of the pool named `pool`, or none (tests); empty: the registry's
  // ObjectPoolManager.
  static inline std::function<engine::GameObject*(const std::string& pool)> takeFromPool;
  // PlayerManager.Init(scene) in the scripts. Installed by the script host's owner.
  static inline std::function<void(engine::GameObject* scene)> initPlayers;

  // First call: the pool's object becomes ballScene and PlayerManager.Init gets it; later calls only
  // activate ballScene.
  void LoadSecne(const std::string& name);
  void HalfOver() {}
  // Hides ballScene and enables the camera of its child "Main Camera".
  void ExitGame();
  // Disables the camera of ballScene's child "Main Camera".
  void HideScene();

 private:
  void EnableCamera(bool on);
};
