-- The framework classes as scripts see them.

-- Libraries the host opens.
assert(type(lpeg) == "table" and type(bit) == "table")
assert(require("cjson").encode({1, 2}) == "[1,2]")
assert(require("cjson.safe").decode("{") == nil, "the safe variant reports instead of raising")

-- AppConst: settings are writable, constants are not.
assert(AppConst.AppName == "quelt_windows" and AppConst.ExtName == ".assetbundle")
assert(AppConst.AppPrefix == "quelt_windows_" and AppConst.LuaTempDir == "LuaTemp/")
assert(#AppConst.password == 8 and AppConst.IsUpdate == true)
AppConst.IsUpdate = false
AppConst.UserId = "77"
AppConst.SocketPort = 9000
assert(AppConst.IsUpdate == false and AppConst.UserId == "77" and AppConst.SocketPort == 9000)
assert(not pcall(function() AppConst.AppName = "x" end), "a constant cannot be written")
assert(AppConst.FrameworkRoot:sub(-1) == "/")

-- Util: per-user keys follow the user id set above.
assert(Util.GetKey("Music") == "quelt_windows_77_Music")
assert(Util.Uid("zone_12_3456") == "3456" and Util.Uid("abc") == "abc")
assert(Util.md5("") == "d41d8cd98f00b204e9800998ecf8427e")
assert(Util.Int(nil) == 0 and Util.Int("12") == 12 and Util.Long(5) == 5)
assert(not pcall(Util.Int, {}), "a table does not convert")
assert(Util.platform() == "windows" and Util.CheckEnvironment())
assert(Util.DataPath:sub(-1) == "/")
assert(Util.CallMethod("Nobody", "Here") == nil)
Probe = {}
function Probe.Twice(x) return x * 2 end
local r = Util.CallMethod("Probe", "Twice", {21})
assert(type(r) == "table" and r[1] == 42)

-- Scene lookups below and beside an object.
local root = GameObject.New("root")
local a = GameObject.New("a")
local b = GameObject.New("b")
a.transform:SetParent(root.transform)
b.transform:SetParent(root.transform)
assert(Util.Child(root, "a") == a and Util.Child(root.transform, "b") == b)
assert(Util.Peer(a, "b") == b and Util.Child(root, "none") == nil and Util.Peer(root, "a") == nil)

-- ByteBuffer: a written message reads back; none makes a writer.
local w = ByteBuffer.New()
w:WriteInt(1)
w:WriteString("")
w:WriteFloat(1.0)
w:WriteBytes("\1\2")
local bytes = w:ToBytes()
assert(bytes == "\1\0\0\0" .. "\0\0" .. "\63\128\0\0" .. "\2\0\0\0\1\2")
local rd = ByteBuffer.New(bytes)
assert(rd:ReadInt() == 1 and rd:ReadString() == "" and rd:ReadFloat() == 1.0 and rd:ReadBytes() == "\1\2")
assert(not pcall(rd.ReadByte, rd), "reading past the end raises")
ByteBuffer.New(nil):WriteByte(1)

-- TestAccount and the registry accessors.
local t = TestAccount.New(3, "li", 1)
t.name = "wang"
assert(t.id == 3 and t.name == "wang" and t.sex == 1)
assert(LuaHelper.GetType("ByteBuffer") == ByteBuffer and LuaHelper.GetType("Nope") == nil)
assert(LuaHelper.GetPanelManager() == nil, "never registered")
local host = LuaHelper.GetNetManager()
assert(host ~= nil and host.OnInit ~= nil, "the network front with its operations")

-- Util.Random picks its overload by the arguments: whole numbers draw integers in [min, max).
for _ = 1, 20 do assert(Util.Random(1, 2) == 1, "the integer form never reaches max") end
local f = Util.Random(0.25, 0.75)
assert(f >= 0.25 and f <= 0.75)
local pressed = Util.AddButtonComponent(GameObject.New("press"))
assert(pressed ~= nil and pressed.gameObject.name == "press")

-- A download job built by a script keeps its texts in order.
local job = ThreadEvent.New()
job.Key = "UpdateDownload"
job.evParams = {"http://host/a.bin", "/tmp/a.bin"}
assert(job.Key == "UpdateDownload" and #job.evParams == 2 and job.evParams[2] == "/tmp/a.bin")
assert(LuaHelper.GetType("ThreadManager") == ThreadManager and LuaHelper.GetType("SoundManager") == SoundManager)
