-- Engine classes from scripts (the native test runs frames where timing matters).
local T = {}

local function near(a, b) return (a - b).magnitude < 1e-4 end

function T.game_objects_and_components()
  local go = GameObject.New("hero")
  assert(go.name == "hero" and go.activeSelf and go.activeInHierarchy)
  go.tag = "Player"
  assert(go:CompareTag("Player") and go.tag == "Player")
  assert(GameObject.Find("hero") == go)
  assert(GameObject.FindWithTag("Player") == go)
  local list = GameObject.FindGameObjectsWithTag("Player")
  assert(#list == 1 and list[1] == go)
  local t = go.transform
  assert(t.gameObject == go and t.transform == t)
  assert(go:GetComponent("Transform") == t)
  assert(go:GetComponent("NoSuchType") == nil)
  go:SetActive(false)
  assert(not go.activeSelf and GameObject.Find("hero") == nil)
  Object.DestroyImmediate(go)
  assert(not IsAlive(go))
end

function T.transform_placement()
  local parent = GameObject.New("parent").transform
  local child = GameObject.New("child").transform
  child:SetParent(parent)
  assert(child.parent == parent and parent.childCount == 1 and parent:GetChild(0) == child)
  assert(parent:Find("child") == child and child:IsChildOf(parent))
  parent.position = Vector3.New(1, 2, 3)
  child.localPosition = Vector3.New(1, 0, 0)
  assert(near(child.position, Vector3.New(2, 2, 3)), tostring(child.position))
  child:Translate(0, 1, 0)
  assert(near(child.localPosition, Vector3.New(1, 1, 0)))
  child:Translate(Vector3.New(0, 0, 1), Space.World)
  assert(near(child.localPosition, Vector3.New(1, 1, 1)))
  parent.rotation = Quaternion.Euler(0, 90, 0)
  assert(near(parent.forward, Vector3.right), tostring(parent.forward))
  assert(near(parent:TransformDirection(Vector3.forward), Vector3.right))
  parent.localScale = Vector3.one * 2
  assert(near(child.lossyScale, Vector3.New(2, 2, 2)))
  child.parent = nil
  assert(child.parent == nil and parent.childCount == 0)
  Object.DestroyImmediate(parent.gameObject)
  Object.DestroyImmediate(child.gameObject)
end

function T.derived_classes_offer_base_operations()
  local t = GameObject.New("x").transform
  assert(t.name == "x" and t:GetInstanceID() == t:GetInstanceID())
  assert(Transform.Destroy == Object.Destroy)
  local err = select(2, pcall(function() local r = t:SetParent("nope") return r end))
  assert(err:find("invalid arguments to 'Transform.SetParent'"), err)
  Object.DestroyImmediate(t.gameObject)
end

function T.instantiate_clones()
  local src = GameObject.New("template")
  src.transform.position = Vector3.New(5, 0, 0)
  local copy = Object.Instantiate(src)
  assert(copy ~= src and copy.transform.position.x == 5)
  local placed = GameObject.Instantiate(src, Vector3.New(0, 1, 0), Quaternion.identity)
  assert(placed.transform.position.y == 1)
  for _, o in ipairs({src, copy, placed}) do Object.DestroyImmediate(o) end
end

function T.platform_facts_and_prefs()
  assert(Screen.width == 1280 and Screen.height == 720)
  assert(type(Application.platform) == "number")
  assert(type(SystemInfo.deviceModel) == "string")
  assert(not PlayerPrefs.HasKey("k"))
  assert(PlayerPrefs.GetInt("k") == 0 and PlayerPrefs.GetInt("k", 7) == 7)
  PlayerPrefs.SetInt("k", 3)
  PlayerPrefs.SetFloat("f", 1.5)
  PlayerPrefs.SetString("s", "text")
  assert(PlayerPrefs.GetInt("k") == 3 and PlayerPrefs.GetFloat("f") == 1.5 and PlayerPrefs.GetString("s") == "text")
  PlayerPrefs.DeleteKey("k")
  assert(not PlayerPrefs.HasKey("k"))
end

function T.assets_from_scripts()
  local tex = Texture2D.New(2, 2)
  assert(tex.width == 2 and tex.typeName == "Texture2D")
  tex:SetPixel(0, 0, Color.red)
  tex:Apply()
  assert(tex:GetPixel(0, 0) == Color.red)
  local png = tex:EncodeToPNG()
  assert(type(png) == "string" and png:sub(2, 4) == "PNG")
  local back = Texture2D.New(1, 1)
  assert(back:LoadImage(png) and back.width == 2)
  assert(not back:LoadImage("not an image"))
  local mat = Material.New("Sprites/Default")
  mat.color = Color.New(0, 1, 0, 1)
  mat.mainTexture = tex
  assert(mat.shader == "Sprites/Default" and mat.color == Color.green and mat.mainTexture == tex)
  mat:SetFloat("_Cutoff", 0.25)
  assert(mat:GetFloat("_Cutoff") == 0.25 and mat:HasProperty("_Cutoff"))
  assert(AssetBundle.LoadFromMemory("garbage") == nil)
end

return T
