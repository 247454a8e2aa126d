-- Game.OnInitOK is the framework's last start-up call: resources are current and the logic files
-- have run. The demo loads its own modules under the loading screen, closes it, shows its panel,
-- starts its clock and plays its scripted session.
Game = {}

local version = require("Logic.Version")
local session = require("Logic.Session")

-- What the demo loads before the player sees it; each step reports on the loading screen.
local function preload(done)
  local loading = UILoading.Instance
  local function loadJingle(next)
    QvAssetCacheMgr.Instance:LoadAudio("audio_ui", "jingle", function(clip)
      Trace("Game.Preloaded", clip and clip.name, clip and clip.length)
      next()
    end)
  end
  -- The backdrop scene and the transition's black screen, each from its bundle.
  local function loadEffects(next) Backdrop.Open(function() Transition.Open(next) end) end
  local steps = {MainPanel.Open, loadEffects, loadJingle}
  if loading then loading:OnLoadingStart("") end
  StartCoroutine(function()
    for i, step in ipairs(steps) do
      local finished = false
      step(function() finished = true end)
      while not finished do Yield() end
      if loading then loading:OnLoadingProgress(i .. "," .. #steps) end
      WaitForSeconds(0.3)
    end
    -- Closes (destroys) the loading screen.
    if loading then loading:OnLoadingFinish("") end
    done()
  end)
end

function Game.OnInitOK(...)
  Trace("Game.OnInitOK", ...)
  Trace("Game.ContentVersion", version.number, version.name)
  CreatePanel.Play()
  preload(function()
    -- The music switch decides whether this is heard; the track is recorded either way.
    LuaHelper.GetSoundManager():PlayBacksound("bgm", true)
    session.Start(MainPanel)
  end)
end

-- Escape on the desktop: the game's own exit handling. The framework calls UIManager.OnExit, a
-- script function on the UI manager's class table.
UIManager.OnExit = function(...)
  Trace("UIManager.OnExit", ...)
  SDKManager.Exit()
end
