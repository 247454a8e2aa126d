-- The demo's main panel: loaded from the bundle "ui_main" through the asset cache, cloned under
-- the UI manager's normal root and bound through a LuaBehaviour. Its click handlers change the
-- status label; the star button hands out pooled objects, the burst button a pooled particle burst
-- that gives itself back (delayDestroy), the sound button loads a clip; the bloom toggle switches the
-- backdrop camera's bloom; the name field greets whoever types in it. A spoken greeting plays as the
-- panel opens. The chat screen opens through the black transition (QiePing).
MainPanel = {clicks = 0, stars = {}}

local STAR_POOL = "fx_star"
local MAX_STARS = 3
-- The burst's pool: its delayDestroy names the same pool ("cachName"), so it returns by itself.
local BURST_POOL = "fx_burst"
-- Past its delayDestroy's 0.6 seconds, a burst still out is one that cannot return by itself.
local BURST_SECONDS = 1
-- TweenHelper's ease numbers.
local OUT_QUAD, OUT_CUBIC, OUT_BOUNCE = 6, 9, 30
-- The slide-in ends before the loading screen closes (it waits 0.3 s after each preload step).
local SLIDE_SECONDS, SLIDE_FROM = 0.4, Vector2.New(0, -300)
-- Speech: the "PY_" prefix selects the bundle "audio_py".
local GREETING = "PY_welcome"

local function child(path) return Util.Child(MainPanel.go, path) end
local function textOf(path) return child(path):GetComponent("Text") end

function MainPanel.SetStatus(text)
  MainPanel.label.text = text
  Trace("MainPanel.SetStatus", text)
end

-- Binds every widget; the handles stay with the LuaBehaviour until the panel is destroyed.
local function bind(go)
  local lb = go:AddComponent(LuaBehaviour.Types())
  MainPanel.behaviour = lb
  MainPanel.label = textOf("Label")
  MainPanel.buttons = {hello = child("BtnHello"), sound = child("BtnSound"), star = child("BtnStar"),
                       burst = child("BtnBurst")}
  lb:AddClick(MainPanel.buttons.hello, MainPanel.OnHello, false)
  lb:AddClick(MainPanel.buttons.sound, MainPanel.OnSound, false)
  -- The extra values reach the handler as one array: the pool's bundle and template.
  lb:AddClick(MainPanel.buttons.star, MainPanel.OnStar, STAR_POOL, "Star")
  lb:AddClick(MainPanel.buttons.burst, MainPanel.OnBurst, false)
  MainPanel.toggle = child("ToggleMusic"):GetComponent("Toggle")
  lb:AddToggleClick(child("ToggleMusic"), MainPanel.OnMusic)
  MainPanel.bloomToggle = child("ToggleBloom"):GetComponent("Toggle")
  lb:AddToggleClick(child("ToggleBloom"), MainPanel.OnBloom)
  MainPanel.slider = child("SliderVolume"):GetComponent("Slider")
  lb:AddSliderChange(child("SliderVolume"), MainPanel.OnVolume)
  MainPanel.nameField = child("InputName"):GetComponent("InputField")
  lb:AddInputCommit(child("InputName"), MainPanel.OnName)
end

-- The news line comes from a text asset of the same bundle, so an update of the bundle shows.
local function showNews()
  QvAssetCacheMgr.Instance:SyncLoadInstance("ui_main", function(bundle)
    local news = bundle and bundle:LoadAsset("news", "TextAsset")
    if news then textOf("News").text = news.text:gsub("%s+$", "") end
  end)
end

-- Slides the panel up into place while its background fades in.
local function slideIn(go)
  local rt = go:GetComponent("RectTransform")
  local at = rt.anchoredPosition
  TweenHelper.Move(go, Vector2.New(at.x + SLIDE_FROM.x, at.y + SLIDE_FROM.y), OUT_CUBIC, SLIDE_SECONDS, nil, true)
  local image = go:GetComponent("Image")
  local c = image.color
  image.color = Color.New(c.r, c.g, c.b, 0)
  TweenHelper.Fade(go, c.a, SLIDE_SECONDS, nil)
end

-- A short scale bounce of a pressed button.
local function bounce(go)
  TweenHelper.ScaleXYZ(go, Vector3.New(1.15, 1.15, 1), OUT_QUAD, 0.08, function(g)
    TweenHelper.ScaleXYZ(g, Vector3.New(1, 1, 1), OUT_BOUNCE, 0.25, nil)
  end)
end

-- Loads and shows the panel; `onReady(panel)` runs once it is bound.
function MainPanel.Open(onReady)
  QvAssetCacheMgr.Instance:LoadGameObject("ui_main", "MainPanel", function(template)
    Trace("MainPanel.Loaded", template)
    if not template then
      Debug.LogError("[demo] the template MainPanel is missing from ui_main")
      return
    end
    local go = Object.Instantiate(template)
    go.name = "MainPanel"
    go.transform:SetParent(LuaHelper.GetUIManager():getSubRoot("UINormalRoot"), false)
    MainPanel.go = go
    bind(go)
    slideIn(go)
    showNews()
    MainPanel.Greet()
    if onReady then onReady(MainPanel) end
  end)
end

-- The panel greets the player once, as it opens, on the speech channel (it cuts off any speech
-- still playing). The effects switch silences it like any other effect.
function MainPanel.Greet()
  Trace("MainPanel.Greet", GREETING)
  LuaHelper.GetSoundManager():PlaySpeak(GREETING)
end

function MainPanel.OnHello(go)
  MainPanel.clicks = MainPanel.clicks + 1
  Trace("MainPanel.OnHello", go)
  bounce(MainPanel.buttons.hello)
  MainPanel.SetStatus("你好！第 " .. MainPanel.clicks .. " 次")
end

function MainPanel.OnSound(go)
  Trace("MainPanel.OnSound", go)
  -- The sound manager plays it; its cache hands the same clip over to report its length.
  local sound = LuaHelper.GetSoundManager()
  sound:Play("click")
  sound:LoadAudioClip("click", "audio_ui", function(clip)
    if not clip then
      MainPanel.SetStatus("音效没有找到")
      return
    end
    Trace("MainPanel.ClipLoaded", clip.name, clip.length, clip.frequency)
    MainPanel.SetStatus(string.format("音效 %s：%.2f 秒", clip.name, clip.length))
  end)
end

-- Each click places a pooled star; past MAX_STARS the oldest goes back to the pool, so the next
-- click takes it out again instead of cloning a new one.
function MainPanel.OnStar(go, args)
  Trace("MainPanel.OnStar", go, args)
  -- A press through PCall passes the object alone, without the bound extra values.
  local poolName, template = STAR_POOL, "Star"
  if args then poolName, template = args[1], args[2] end
  local pool = LuaHelper.GetPoolManager()
  if #MainPanel.stars >= MAX_STARS then
    pool:Release(poolName, table.remove(MainPanel.stars, 1))
  end
  pool:LuaGetPool(poolName, template, 1, 8, function(star)
    star.transform:SetParent(child("StarArea").transform, false)
    table.insert(MainPanel.stars, star)
    for i, s in ipairs(MainPanel.stars) do
      s.transform.anchoredPosition = Vector2.New((i - 2) * 90, 0)
    end
    local idle = #pool:GetPool(poolName).availableObjStack
    Trace("MainPanel.StarPlaced", star, star:GetInstanceID(), idle)
    MainPanel.SetStatus("星星 " .. #MainPanel.stars .. " 颗，池中空闲 " .. idle)
  end, nil)
end

-- A burst of sparks over the button, from its pool. The effect's delayDestroy deactivates it and
-- hands it back to the pool a moment later. Having done so it forgets the pool's name, so a burst
-- handed out again would stay out for good: the script gives that one back itself.
function MainPanel.OnBurst(go)
  Trace("MainPanel.OnBurst", go)
  local pool = LuaHelper.GetPoolManager()
  pool:LuaGetPool(BURST_POOL, "Burst", 1, 4, function(fx)
    fx.transform:SetParent(MainPanel.go.transform, false)
    fx.transform.position = MainPanel.buttons.burst.transform.position
    -- World-space particles start where the effect is now, so it plays once placed.
    fx:GetComponent("ParticleSystem"):Play()
    local idle = #pool:GetPool(BURST_POOL).availableObjStack
    Trace("MainPanel.BurstPlaced", fx, fx:GetInstanceID(), idle)
    MainPanel.SetStatus("烟花！")
    StartCoroutine(function()
      local due = Time.time + BURST_SECONDS
      while IsAlive(fx) and fx.activeSelf and Time.time < due do Yield() end
      if not IsAlive(fx) then return end
      local how = "MainPanel.BurstReturned"
      if fx.activeSelf then
        pool:Release(BURST_POOL, fx)
        how = "MainPanel.BurstReleased"
      end
      Trace(how, fx, fx:GetInstanceID(), #pool:GetPool(BURST_POOL).availableObjStack)
    end)
  end, nil)
end

function MainPanel.OnBloom(go, on)
  Trace("MainPanel.OnBloom", go, on)
  textOf("ToggleBloom/Label").text = on and "光晕：开" or "光晕：关"
  Backdrop.SetBloom(on)
end

-- From the panel to the chat screen behind a black screen: the chat screen opens once the screen is
-- fully black and the black lifts a moment later (lifted at once, the fade back would start in the
-- very frame that first showed all black). `onBlack` (tests) runs at the black moment.
local BLACK_HOLD = 0.1
function MainPanel.OpenChat(onBlack)
  Trace("MainPanel.OpenChat")
  Transition.Black(function()
    Trace("MainPanel.Black")
    if onBlack then onBlack() end
    ChatPanel.Open()
    StartCoroutine(function()
      WaitForSeconds(BLACK_HOLD)
      Transition.Lift(function()
        Trace("MainPanel.ChatShown")
        MainPanel.chatShown = true
      end)
    end)
  end)
end

function MainPanel.OnMusic(go, on)
  Trace("MainPanel.OnMusic", go, on)
  textOf("ToggleMusic/Label").text = on and "背景音乐：开" or "背景音乐：关"
  -- The switch is the player's preference; RefreshBgm applies it (stops, or plays the track again).
  PlayerPrefs.SetInt("quelt_windows_BackSound", on and 1 or 0)
  LuaHelper.GetSoundManager():RefreshBgm()
  MainPanel.SetStatus(on and "音乐已打开" or "音乐已关闭")
end

function MainPanel.OnVolume(go, value)
  Trace("MainPanel.OnVolume", go, value)
  textOf("VolumeText").text = "音量 " .. math.floor(value + 0.5)
end

-- Called on every edit of the name field, with the whole text.
function MainPanel.OnName(go, text)
  Trace("MainPanel.OnName", go, text)
  MainPanel.SetStatus(text == "" and "准备就绪" or ("你好，" .. text))
end

-- The clock label counts up to each new reading instead of jumping to it.
function MainPanel.SetClock(seconds)
  if not MainPanel.go then return end
  local label = textOf("Clock")
  if MainPanel.clockTween then TweenHelper.Kill(MainPanel.clockTween) end
  MainPanel.clockTween = TweenHelper.Number(MainPanel.clockShown or 0, seconds, 0.5, function(v)
    MainPanel.clockShown = v
    label.text = "计时 " .. math.floor(v + 0.5) .. " 秒"
  end)
end

-- Platform SDK callbacks (account binding).
function MainPanel.IsShowBangDing(...) Trace("MainPanel.IsShowBangDing", ...) end
function MainPanel.SetToken(...) Trace("MainPanel.SetToken", ...) end
