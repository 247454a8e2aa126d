-- CreatePanel: the intro. As the game starts, a two-second clip generated at build time
-- (zzq_res/intro.mkv in the package) plays in the screen's top right corner, under the loading
-- screen and the panel. The `video` component beside its player calls CreatePanel.OnVideoEnd when
-- the clip ends, which reports what was shown and takes the intro away.
CreatePanel = {}

local CLIP = "zzq_res/intro.mkv"

function CreatePanel.Play()
  local go = GameObject.New("Intro")
  local rt = go:AddComponent("RectTransform")
  go.transform:SetParent(LuaHelper.GetUIManager():getSubRoot("UINormalRoot"), false)
  rt.anchorMin = Vector2.New(1, 1)
  rt.anchorMax = Vector2.New(1, 1)
  rt.sizeDelta = Vector2.New(160, 120)
  rt.anchoredPosition = Vector2.New(-90, -70)
  go:AddComponent("Image")
  local player = go:AddComponent("VideoPlayer")
  player.url = Application.streamingAssetsPath .. "/" .. CLIP
  go:AddComponent("video")
  player:Play()
  CreatePanel.go, CreatePanel.player = go, player
  Trace("CreatePanel.Play", CLIP)
end

-- The number of pictures shown and the colour (0..255) of the last one.
function CreatePanel.OnVideoEnd(...)
  local player, texture = CreatePanel.player, CreatePanel.player.texture
  local c = texture:GetPixel(math.floor(texture.width / 2), math.floor(texture.height / 2))
  local function byte(v) return math.floor(v * 255 + 0.5) end
  Trace("CreatePanel.OnVideoEnd", player.frame, byte(c.r), byte(c.g), byte(c.b))
  Object.Destroy(CreatePanel.go)
  CreatePanel.go, CreatePanel.player = nil, nil
end

return CreatePanel
