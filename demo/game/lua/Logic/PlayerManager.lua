-- Called by the scene manager with the match scene object once a scene is loaded.
PlayerManager = {}

function PlayerManager.Init(scene)
  Trace("PlayerManager.Init", scene)
end
