/*
 * Turns live client state into JSON for the inspector and runs single lines of Lua. Functions look
 * their source up afresh on each call and keep no state here between calls, so a manager that has
 * not started yet gives an empty or "not running" answer. The scene functions share small
 * recursive helpers: SceneTree dumps whole hierarchies with NodeOf, while ObjectDetail finds one
 * object with FindById and reads its components through FieldsOf and ValueJson. RunLua and
 * LuaHeapKiB both reach the script host through ScriptState. Results are copies of names and
 * numbers, so they can be read after the objects change.
 */
#include "app/inspector_data.h"

#include <unistd.h>

#include <cstdio>
#include <functional>

#include "assets/qv_asset_cache_mgr.h"
#include "assets/qv_assetbundle_load.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/rect_transform.h"
#include "services/continuation.h"
#include "services/object_pool_manager.h"
#include "services/qv_timer_manager.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/script/lua_manager.h"
#include "shell/update/game_manager.h"
#include "shell/update/hot_update.h"

namespace qvclient::inspect {

namespace {

// Gives "?" for an object whose type the registry does not know, so callers always have a string
// to show.
std::string ShortTypeName(const engine::Object& o) {
  const engine::TypeInfo* t = engine::TypeRegistry::OfObject(o);
  return t ? t->shortName : std::string("?");
}

// Recurses depth first through the transforms, because the hierarchy lives there and not on the
// game objects. An object without a transform becomes a leaf, and a child without a game object is
// left out together with its subtree.
Json NodeOf(const engine::GameObject& go) {
  Json n;
  n["id"] = go.GetInstanceID();
  n["name"] = go.name();
  n["active"] = go.activeSelf();
  n["activeInHierarchy"] = go.activeInHierarchy();
  Json comps = Json::array();
  for (const auto& c : go.components()) comps.push_back(ShortTypeName(*c));
  n["components"] = std::move(comps);
  Json children = Json::array();
  const engine::Transform* t = go.transform();
  for (int i = 0; t && i < t->childCount(); ++i)
    if (engine::Transform* child = t->GetChild(i); child && child->gameObject())
      children.push_back(NodeOf(*child->gameObject()));
  n["children"] = std::move(children);
  return n;
}

Json ScenePart(const engine::Scene& scene) {
  Json roots = Json::array();
  for (engine::GameObject* go : scene.GetRootGameObjects())
    if (go) roots.push_back(NodeOf(*go));
  return roots;
}

// Values as a developer reads them: numbers and text as JSON, vectors and colours as arrays, enums by
// member name, object references by name, containers by their size.
Json ValueJson(const engine::Value& v) {
  using namespace engine;
  const auto& s = v.storage();
  // The visitor must return Json from every branch. Order matters: uint8_t is also arithmetic, so
  // its branch has to come before the general one to take effect.
  return std::visit(
      [](const auto& x) -> Json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, uint8_t>) {
          return static_cast<int>(x);
        } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
          return x;
        } else if constexpr (std::is_same_v<T, EnumValue>) {
          // An enum without type information, or with a value that matches no member, such as a
          // combination of flags, falls back to the raw number.
          const EnumMember* m = x.type ? x.type->FindMember(x.value) : nullptr;
          return m ? Json(m->name) : Json(x.value);
        } else if constexpr (std::is_same_v<T, ObjectValue>) {
          // Only the type name is shown. Nested fields are not followed, which keeps the output
          // small and free of cycles.
          return x.type ? "<" + x.type->shortName + ">" : std::string("<object>");
        } else if constexpr (std::is_same_v<T, std::shared_ptr<ValueList>>) {
          // A null list reads the same as an empty one, "[0 items]"; dictionaries below do
          // likewise with "{0 entries}".
          return "[" + std::to_string(x ? x->items.size() : 0) + " items]";
        } else if constexpr (std::is_same_v<T, std::shared_ptr<ValueDict>>) {
          return "{" + std::to_string(x ? x->entries.size() : 0) + " entries}";
        } else if constexpr (std::is_same_v<T, Vector2>) {
          return Json::array({x.x, x.y});
        } else if constexpr (std::is_same_v<T, Vector3>) {
          return Json::array({x.x, x.y, x.z});
        } else if constexpr (std::is_same_v<T, Quaternion>) {
          return Json::array({x.x, x.y, x.z, x.w});
        } else if constexpr (std::is_same_v<T, Color>) {
          return Json::array({x.r, x.g, x.b, x.a});
        } else if constexpr (std::is_same_v<T, Rect>) {
          return Json{{"x", x.x}, {"y", x.y}, {"width", x.width}, {"height", x.height}};
        } else {
          // Whatever alternative is left must have a `ref` handle. A handle that yields no object
          // becomes JSON null, not an empty name.
          Object* o = x.ref.get();
          return o ? Json(o->name()) : Json(nullptr);
        }
      },
      s);
}

Json FieldsOf(const engine::Component& c) {
  Json fields = Json::object();
  const engine::TypeInfo* t = engine::TypeRegistry::OfObject(c);
  // An unregistered component still appears in the detail view, just with an empty field object.
  if (!t) return fields;
  // The registry's getters take the object as the registered type; OfObject may be a base of it.
  void* self = t->CastTo(const_cast<engine::Component*>(&c), t);
  for (const engine::FieldInfo& f : t->fields()) {
    // Static fields do not belong to this instance, and a field without a getter cannot be read.
    if (f.isStatic || !f.get) continue;
    // A getter that throws a std::exception costs only its own field: the message, in angle
    // brackets, takes the place of the value and the loop goes on.
    try {
      fields[f.name] = ValueJson(f.get(self));
    } catch (const std::exception& e) {
      fields[f.name] = std::string("<") + e.what() + ">";
    }
  }
  return fields;
}

// Pre-order search that stops at the first match. The walk takes const references, but
// ObjectDetail needs a mutable object, hence the const_cast.
engine::GameObject* FindById(const engine::GameObject& go, int id) {
  if (go.GetInstanceID() == id) return const_cast<engine::GameObject*>(&go);
  const engine::Transform* t = go.transform();
  for (int i = 0; t && i < t->childCount(); ++i) {
    engine::Transform* child = t->GetChild(i);
    if (!child || !child->gameObject()) continue;
    if (engine::GameObject* hit = FindById(*child->gameObject(), id)) return hit;
  }
  return nullptr;
}

// Climbs from the object to its root and puts each parent in front: for C under B under A the path
// grows from "C" to "B/C" to "A/B/C".
std::string PathOf(const engine::GameObject& go) {
  std::string path = go.name();
  for (engine::Transform* p = go.transform() ? go.transform()->parent() : nullptr; p && p->gameObject();
       p = p->parent())
    path = p->gameObject()->name() + "/" + path;
  return path;
}

const char* AssetTypeName(eAssetType t) {
  switch (t) {
    case eAssetType::eFont: return "font";
    case eAssetType::eTexture: return "texture";
    case eAssetType::eDynTexture: return "dynTexture";
    case eAssetType::ePrefab: return "prefab";
    case eAssetType::eOther: return "other";
    default: return "none";
  }
}

// Null covers three cases: no Lua manager, a manager without a state, and a state already closed.
// Callers need only this one check before touching the stack.
engine::LuaState* ScriptState() {
  auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
  engine::LuaState* state = lua ? lua->LUASTATTE() : nullptr;
  return state && !state->closed() ? state : nullptr;
}

}  // namespace

Json SceneTree() {
  Json j;
  j["active"] = ScenePart(engine::SceneManager::GetActiveScene());
  j["dontDestroyOnLoad"] = ScenePart(engine::SceneManager::DontDestroyOnLoadScene());
  return j;
}

std::optional<Json> ObjectDetail(int id) {
  engine::GameObject* go = nullptr;
  for (const engine::Scene* scene :
       {&engine::SceneManager::GetActiveScene(), &engine::SceneManager::DontDestroyOnLoadScene()})
    for (engine::GameObject* root : scene->GetRootGameObjects())
      if (!go && root) go = FindById(*root, id);
  if (!go) return std::nullopt;
  Json j;
  j["id"] = id;
  j["name"] = go->name();
  j["path"] = PathOf(*go);
  j["active"] = go->activeSelf();
  j["activeInHierarchy"] = go->activeInHierarchy();
  Json comps = Json::array();
  for (const auto& c : go->components()) {
    Json cj;
    cj["type"] = ShortTypeName(*c);
    // `enabled` exists only on Behaviours, so other components leave the key out instead of
    // reporting false.
    if (auto* b = dynamic_cast<const engine::Behaviour*>(c.get())) cj["enabled"] = b->enabled();
    cj["fields"] = FieldsOf(*c);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  if (auto* rt = dynamic_cast<engine::RectTransform*>(go->transform())) {
    engine::Rect r = rt->rect();
    j["rect"] = Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
    j["anchoredPosition"] = ValueJson(engine::Value(rt->anchoredPosition()));
    j["sizeDelta"] = ValueJson(engine::Value(rt->sizeDelta()));
  }
  return j;
}

Json Managers() {
  Json list = Json::array();
  AppFacade& facade = AppFacade::Instance();
  for (const std::string& name : facade.ManagerNames()) {
    engine::Component* c = facade.GetManager<engine::Component>(name);
    // A name whose manager is not a component, or is not there, keeps its place in the list with
    // an empty type.
    list.push_back(Json{{"name", name}, {"type", c ? ShortTypeName(*c) : std::string()}});
  }
  return list;
}

Json Bundles() {
  Json list = Json::array();
  auto* loader = AppFacade::Instance().GetManager<QvAssetbundleLoad>(ManagerName::Assets);
  if (!loader) return list;
  for (const auto& [name, record] : loader->m_bundles) {
    Json deps = Json::array();
    // Without a manifest the bundle is still listed, with an empty dependency array.
    if (loader->m_AssetBundleManifest)
      for (const std::string& d : loader->m_AssetBundleManifest->GetAllDependencies(name)) deps.push_back(d);
    list.push_back(Json{{"name", name},
                        {"refs", record.m_bundleRef},
                        {"type", AssetTypeName(record.mAbType)},
                        {"dependencies", std::move(deps)}});
  }
  return list;
}

Json AssetCache() {
  QvAssetCacheMgr& cache = QvAssetCacheMgr::Instance();
  Json clips = Json::array();
  for (const auto& [name, clip] : cache.Clips) clips.push_back(name);
  Json queue = Json::array();
  for (const LoadParam& p : cache.loadlist) queue.push_back(Json{{"bundle", p.abName}, {"asset", p.resName}});
  return Json{{"clips", std::move(clips)}, {"loading", cache._mload}, {"queue", std::move(queue)}};
}

Json Pools() {
  Json named = Json::array();
  Json typed = Json::array();
  auto* pools = AppFacade::Instance().GetManager<ObjectPoolManager>(ManagerName::ObjectPool);
  if (pools) {
    for (const auto& [name, pool] : pools->m_GameObjectPools) {
      if (!pool) continue;
      int free = 0;
      // Counts only entries that still refer to an object: a stack of three with one null
      // reference gives 2.
      for (const auto& ref : pool->availableObjStack) free += ref.get() != nullptr;
      named.push_back(Json{{"name", name}, {"free", free}, {"used", pool->usedCount()}, {"maxSize", pool->maxSize}});
    }
    for (const auto& [name, pool] : pools->m_ObjectPools) typed.push_back(name);
  }
  return Json{{"pools", std::move(named)}, {"typed", std::move(typed)}};
}

Json Timers() {
  Json timers = Json::array();
  if (QvTimerManager* m = QvTimerManager::Instance()) {
    const float now = engine::Time::time();
    for (const auto& t : m->timers()) {
      // Released timers can still sit in the manager's list, so they are skipped here.
      if (!t || t->released_) continue;
      // Remaining time is start plus delay minus now: started at 10 with a delay of 5, at time 12
      // it is 3. It goes negative when a timer is overdue but still listed.
      timers.push_back(Json{{"delay", t->time_}, {"remaining", t->beginTime_ + t->time_ - now}});
    }
  }
  Json continuations = Json::array();
  for (const std::string& body : Continuation::Running()) continuations.push_back(body);
  Json tasks = Json::array();
  for (const engine::TaskSummary& t : engine::RunningTasks())
    tasks.push_back(Json{{"owner", t.owner}, {"method", t.method}, {"wait", t.wait}});
  return Json{{"timers", std::move(timers)}, {"continuations", std::move(continuations)}, {"tasks", std::move(tasks)}};
}

Json Update() {
  auto* game = AppFacade::Instance().GetManager<GameManager>(ManagerName::Game);
  // The update object belongs to the game manager, so a missing manager and a missing update both
  // report "running": false.
  HotUpdate* u = game ? game->update() : nullptr;
  if (!u) return Json{{"running", false}};
  return Json{{"running", true},
              {"stage", u->stage()},
              {"version", u->newverstr},
              {"filesToDownload", u->mustNum},
              {"filesDownloaded", u->downloadFileNums},
              {"bytesToDownload", u->fileSize},
              {"bytesDownloaded", u->downloadFileSize},
              {"retries", u->downFailNum},
              {"currentTransfer", u->currentFile},
              {"stalled", u->downFail()}};
}

Json RunLua(std::string_view line) {
  engine::LuaState* state = ScriptState();
  if (!state) return Json{{"ok", false}, {"error", "the script host has not started"}};
  lua_State* L = state->L();
  const int top = lua_gettop(L);
  // An expression shows its value; anything else runs as a statement.
  std::string expr = "return " + std::string(line);
  // Loading only compiles, so trying the line twice never runs it twice. "1+1" compiles as "return
  // 1+1"; "x = 1" does not, and is loaded again as written. The "=" makes Lua use "inspector"
  // unchanged as the chunk name in messages.
  int rc = luaL_loadbuffer(L, expr.data(), expr.size(), "=inspector");
  if (rc != 0) {
    // Drops the first compile error, so that a line failing both ways reports the error for the
    // text as typed.
    lua_settop(L, top);
    rc = luaL_loadbuffer(L, line.data(), line.size(), "=inspector");
  }
  if (rc == 0) rc = lua_pcall(L, 0, LUA_MULTRET, 0);
  Json out;
  if (rc != 0) {
    // lua_tostring gives null for an error value that is neither string nor number, such as a
    // table.
    const char* msg = lua_tostring(L, -1);
    out = Json{{"ok", false}, {"error", msg ? msg : "error object is not a string"}};
  } else {
    std::string result;
    lua_getglobal(L, "tostring");
    // The results lie between the old top and `tostring`. With top 0, "1, 2" leaves values at 1
    // and 2 and the function at 3, so the loop visits 1 and 2 and builds "1\t2". A statement
    // without results gives an empty string.
    const int fn = lua_gettop(L);
    for (int i = top + 1; i < fn; ++i) {
      lua_pushvalue(L, fn);
      lua_pushvalue(L, i);
      // Protected, because a value's __tostring metamethod may raise an error.
      if (lua_pcall(L, 1, 1, 0) != 0) {
        result += "<tostring failed>";
      } else {
        // The explicit length keeps strings with embedded zero bytes whole.
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        result += s ? std::string(s, n) : std::string("?");
      }
      // The call leaves exactly one value, result or error message, so one pop balances both
      // outcomes.
      lua_pop(L, 1);
      if (i + 1 < fn) result += "\t";
    }
    out = Json{{"ok", true}, {"result", result}};
  }
  // Restores the stack height on every path past the state check, since the state is shared with
  // the running scripts.
  lua_settop(L, top);
  return out;
}

double LuaHeapKiB() {
  engine::LuaState* state = ScriptState();
  if (!state) return 0;
  // Lua reports whole KiB and the leftover bytes separately: 2048 and 512 give 2048.5.
  return lua_gc(state->L(), LUA_GCCOUNT, 0) + lua_gc(state->L(), LUA_GCCOUNTB, 0) / 1024.0;
}

double ResidentKiB() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long size = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  // The second statm field counts pages, so it is scaled by the page size: 1000 pages of 4096
  // bytes are 4000 KiB.
  return n == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

std::vector<uint8_t> FramePng() {
  auto tex = engine::ScreenCapture::CaptureScreenshotAsTexture(engine::DrawnFrame());
  // No texture means no picture to encode; callers see an empty vector.
  if (!tex) return {};
  return tex->EncodeToPNG();
}

}  // namespace qvclient::inspect
