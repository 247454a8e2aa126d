-- The demo's list screen: 500 rows of three heights in a RecyclingScroller, filled by this script
-- through an EnhancedController. Each row is a coloured bar with its number and a swatch of its
-- colour; only the rows in sight have views, and the scroller reuses those that scroll away.
-- Built by script (no template) and shown over whatever is up.
ListPanel = {}

ListPanel.COUNT = 500
-- The row colours, by data index modulo 5 (the demo's test reads them back from the screen).
ListPanel.palette = {
  {0.90, 0.30, 0.25}, {0.25, 0.70, 0.35}, {0.20, 0.45, 0.90}, {0.95, 0.80, 0.20}, {0.65, 0.35, 0.80},
}
ListPanel.filled = {}  -- data indices in the order the controller asked the script to fill them

function ListPanel.RowSize(i) return 40 + (i % 3) * 25 end
function ListPanel.ColorOf(i) return ListPanel.palette[i % 5 + 1] end

local function rect(name, parent, anchorMin, anchorMax, size, pos)
  local go = GameObject.New(name)
  local rt = go:AddComponent("RectTransform")
  go.transform:SetParent(parent, false)
  go.layer = 5
  rt.anchorMin = anchorMin
  rt.anchorMax = anchorMax
  rt.sizeDelta = size
  rt.anchoredPosition = pos or Vector2.New(0, 0)
  return go, rt
end

local function image(go, c)
  local img = go:AddComponent("Image")
  img.color = Color.New(c[1], c[2], c[3], 1)
  return img
end

-- An inactive row: the bar, its label on the left and the swatch on the right.
local function rowTemplate(parent)
  local go = rect("Row", parent, Vector2.New(0, 1), Vector2.New(1, 1), Vector2.New(0, 40))
  image(go, {1, 1, 1})
  local view = go:AddComponent("RowView")
  view.cellIdentifier = "row"
  local label = rect("Label", go.transform, Vector2.New(0, 0), Vector2.New(0.5, 1), Vector2.New(-8, 0), Vector2.New(4, 0))
  local text = label:AddComponent("Text")
  text.fontSize = 18
  text.alignment = TextAnchor.MiddleLeft
  text.color = Color.New(0, 0, 0, 1)
  text.raycastTarget = false
  local swatch = rect("Swatch", go.transform, Vector2.New(0.6, 0.2), Vector2.New(0.95, 0.8), Vector2.New(0, 0))
  image(swatch, {1, 1, 1}).raycastTarget = false
  go:SetActive(false)
  return view
end

local function refresh(view, i)
  ListPanel.filled[#ListPanel.filled + 1] = i
  local go = view.gameObject
  local c = ListPanel.ColorOf(i)
  go:GetComponent("Image").color = Color.New(c[1] * 0.5 + 0.5, c[2] * 0.5 + 0.5, c[3] * 0.5 + 0.5, 1)
  Util.Child(go, "Label"):GetComponent("Text").text = "第 " .. i .. " 行"
  Util.Child(go, "Swatch"):GetComponent("Image").color = Color.New(c[1], c[2], c[3], 1)
end

function ListPanel.Open()
  local root = LuaHelper.GetUIManager():getSubRoot("UINormalRoot")
  local go = rect("ListPanel", root, Vector2.New(0.5, 0.5), Vector2.New(0.5, 0.5), Vector2.New(300, 480))
  image(go, {0.12, 0.12, 0.16})
  local list = go:AddComponent("RecyclingScroller")
  local ctrl = go:AddComponent(EnhancedController.GetTypes())
  ctrl._scroller = list
  ctrl._cellViewTemplate = rowTemplate(go.transform)
  ctrl:InitDelegate()
  ctrl:RegisterGetCount(function() return ListPanel.COUNT end)
  ctrl:RegisterGetSize(ListPanel.RowSize)
  ctrl:RegisterRefresh(refresh)
  ctrl:RegisterSetSize(function() end)
  ListPanel.go, ListPanel.list, ListPanel.controller = go, list, ctrl
  ctrl:AddNewRow()
  Trace("ListPanel.Open", list.NumberOfCells)
end

-- The live rows' data indices, first to last.
function ListPanel.LiveRows()
  local out = {}
  for _, v in ipairs(ListPanel.list:ActiveRowViews()) do out[#out + 1] = v.dataIndex end
  return out
end

return ListPanel
