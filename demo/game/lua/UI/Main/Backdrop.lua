-- The scene behind the panels: its own camera (drawing layer 10 only) looks at a white sun and a
-- band of stripes that scroll (UVAnimation on a repeat-wrapped material), drawn below every UI
-- canvas. The camera carries a CustomBloom, off until the main panel's toggle turns it on; the
-- bloom processes the whole picture the camera's rectangle covers, UI included.
Backdrop = {}

-- Loads and places the scene; `done()` runs once it is there (or failed to load).
function Backdrop.Open(done)
  QvAssetCacheMgr.Instance:LoadGameObject("fx_scene", "Backdrop", function(template)
    Trace("Backdrop.Loaded", template)
    if not template then
      Debug.LogError("[demo] the template Backdrop is missing from fx_scene")
      if done then done() end
      return
    end
    local go = Object.Instantiate(template)
    go.name = "Backdrop"
    Backdrop.go = go
    Backdrop.camera = Util.Child(go, "SceneCamera"):GetComponent("Camera")
    Backdrop.bloom = Util.Child(go, "SceneCamera"):GetComponent("CustomBloom")
    Backdrop.sun = Util.Child(go, "Sun")
    Backdrop.stream = Util.Child(go, "Stream")
    if done then done() end
  end)
end

function Backdrop.SetBloom(on)
  Trace("Backdrop.SetBloom", on)
  if Backdrop.bloom then Backdrop.bloom.enabled = on end
end

-- Where a backdrop object is on the screen, in whole pixels from the bottom left.
function Backdrop.ScreenPointOf(go)
  local p = Backdrop.camera:WorldToScreenPoint(go.transform.position)
  return math.floor(p.x + 0.5), math.floor(p.y + 0.5)
end

return Backdrop
