#include <any>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/lua/lua_class.h"
#include "shell/update/thread_manager.h"
#include "shell/update/update_lua.h"

namespace {

using engine::LuaFunction;
using engine::MainThread;

// Scripts fill evParams with texts (a download's URL and local path); other values read back as "".
std::vector<std::string> GetParams(const ThreadEvent& ev) {
  std::vector<std::string> out;
  for (const std::any& v : ev.evParams) {
    const auto* s = std::any_cast<std::string>(&v);
    out.push_back(s ? *s : std::string());
  }
  return out;
}
void SetParams(ThreadEvent& ev, std::vector<std::string> params) { ev.evParams.assign(params.begin(), params.end()); }

std::optional<std::string> GetParam(const NotiData& d) {
  if (const auto* s = std::any_cast<std::string>(&d.evParam)) return *s;
  return std::nullopt;
}

// The worker raises notifications on its own threads, but a script function may only be called, and
// its handle dropped, on the main thread: each call is posted there, and the last copy of the handle is
// released there too, whichever thread lets go of it.
ThreadManager::EventCallback OnMainThread(LuaFunction func) {
  if (!func) return {};
  std::shared_ptr<LuaFunction> held(new LuaFunction(std::move(func)), [](LuaFunction* f) {
    if (MainThread::IsMainThread())
      delete f;
    else
      MainThread::Post([keep = std::shared_ptr<LuaFunction>(f)] {});  // dropped with the job
  });
  return [held](const NotiData& d) {
    auto copy = std::make_shared<NotiData>(d);
    MainThread::Post([held, copy] { held->Call(copy); });
  };
}

void AddEvent(ThreadManager& mgr, std::shared_ptr<ThreadEvent> ev, LuaFunction func) {
  if (!ev) throw std::invalid_argument("ThreadManager.AddEvent: the event is nil");
  mgr.AddEvent(*ev, OnMainThread(std::move(func)));
}

}  // namespace

void RegisterThreadManagerLua(engine::LuaState& lua) {
  engine::LuaClass<ThreadEvent>(lua, "ThreadEvent")
      .Ctor<ThreadEvent()>()
      .Property<&ThreadEvent::Key, &ThreadEvent::Key>("Key")
      .Property<&GetParams, &SetParams>("evParams");
  engine::LuaClass<NotiData>(lua, "NotiData").Property<&NotiData::evName>("evName").Property<&GetParam>("evParam");
  engine::LuaClass<ThreadManager>(lua, "ThreadManager")
      .Base<Manager>()
      .Method<&AddEvent>("AddEvent")
      .Method<&ThreadManager::StopTimer>("StopTimer")
      .Property<&ThreadManager::Timeout, &ThreadManager::SetTimeout>("Timeout");
}
