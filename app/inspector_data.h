// What the inspector reads out of the running client, one function per panel, each a JSON value the
// API serves as is (docs/inspector.md lists the members). Main thread only: they walk live objects.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qvclient::inspect {

using Json = nlohmann::ordered_json;

// The active scene's and DontDestroyOnLoad's roots, each node {"id", "name", "active", "activeInHierarchy",
// "components": [short type names], "children": [...]}.
Json SceneTree();
// One object by instance id: {"id", "name", "path", "components": [{"type", "enabled"?, "fields": {name:
// value}}], "rect"? (RectTransforms)}; none when no live object has that id.
std::optional<Json> ObjectDetail(int id);
// Registry names in start-up order with the component type of each.
Json Managers();
// The bundle loader's open bundles: [{"name", "refs", "type", "dependencies"}] (empty without a loader).
Json Bundles();
// The asset cache: the skill sounds it holds and its queued template loads.
Json AssetCache();
// [{"name", "free", "used", "maxSize"}] of the named object pools, plus the typed pools' names.
Json Pools();
// Pending timers, running continuations, running stepwise tasks.
Json Timers();
// The hot update's stage, file counts and current transfer; {"running": false} before it exists.
Json Update();

// Runs one line of Lua in the script host's state: as an expression first ("return " + line), else as a
// statement. {"ok": true, "result": "v1\tv2"} or {"ok": false, "error": message}.
Json RunLua(std::string_view line);

// Lua heap (KiB, lua_gc count) of the script host's state; 0 before it exists.
double LuaHeapKiB();
// Resident size of this process in KiB (/proc/self/statm); 0 when unreadable.
double ResidentKiB();

// The last drawn frame as PNG (drawn now when the frame was not); empty when there is no screen.
std::vector<uint8_t> FramePng();

}  // namespace qvclient::inspect
