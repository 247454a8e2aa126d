-- Event: a list of handlers fired in the order they were added.
--   ev = Event.New("name"); ev:Add(fn [, obj]); ev:Remove(fn [, obj]); ev:Fire(...); ev:Clear(); ev:Count()
-- With obj, the handler is called as fn(obj, ...). Remove takes out the last equal entry. Handlers added
-- while firing run from the next fire; handlers removed while firing are skipped at once. An error in one
-- handler is logged with its traceback and the others still run.
local Event = {}
Event.__index = Event

function Event.New(name) return setmetatable({name = name or "event", handlers = {}}, Event) end

function Event:Add(fn, obj)
  if type(fn) ~= "function" then error("Event:Add expects a function, got " .. type(fn), 2) end
  local h = self.handlers
  h[#h + 1] = {fn = fn, obj = obj}
end

function Event:Remove(fn, obj)
  local h = self.handlers
  for i = #h, 1, -1 do
    local e = h[i]
    if e.fn == fn and e.obj == obj then
      e.removed = true
      table.remove(h, i)
      return true
    end
  end
  return false
end

function Event:Clear()
  for _, e in ipairs(self.handlers) do e.removed = true end
  self.handlers = {}
end

function Event:Count() return #self.handlers end

local traceback = debug.traceback
local function report(self, err)
  Debug.LogError("error in event '" .. tostring(self.name) .. "' handler: " .. tostring(err))
end

function Event:Fire(...)
  local h = self.handlers
  local n = #h
  local snapshot = {}
  for i = 1, n do snapshot[i] = h[i] end
  for i = 1, n do
    local e = snapshot[i]
    if not e.removed then
      local ok, err
      if e.obj ~= nil then
        ok, err = xpcall(e.fn, traceback, e.obj, ...)
      else
        ok, err = xpcall(e.fn, traceback, ...)
      end
      if not ok then report(self, err) end
    end
  end
end
Event.__call = Event.Fire

_G.Event = Event
return Event
