-- Helpers for the native tests of handles and errors; line numbers are checked by those tests.
Callbacks = {}

local function deepest(x)
  error("deep failure " .. x)
end

local function middle(x)
  deepest(x)
end

function Callbacks.Fails(x)
  middle(x)
end

function Callbacks.Sum(a, b) return a + b, a * b end

function Callbacks.MakeInCoroutine()
  local co = coroutine.create(function()
    local captured = 41
    Native.Store(function(x) return captured + x end)
    -- native code calling the handle while this coroutine runs
    assert(Native.CallStored(1) == 42)
    coroutine.yield()
  end)
  assert(coroutine.resume(co))
end

function Callbacks.SelfReleasing()
  Native.Store(function(x)
    Native.ReleaseStored()
    collectgarbage()
    return x * 2
  end)
end

return Callbacks
