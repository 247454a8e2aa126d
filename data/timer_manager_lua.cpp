/*
 * Exposes timer records and their manager to scripts. A script makes a record with TimerInfo.New,
 * passes it to AddTimerEvent and can afterwards change its flags directly, because script and
 * manager share one record. The target has a getter only, so it is fixed when the record is made.
 */
#include "data/data_lua.h"
#include "data/timer_manager.h"
#include "engine/lua/lua_class.h"

namespace {

// A target is an engine object that serves timer ticks; any other object gives a record with none.
std::shared_ptr<TimerInfo> NewInfo(std::string className, engine::Object* target) {
  // The cast crosses to an interface unrelated to engine::Object and gives null when the object
  // does not implement it. Run still counts ticks for such a record but calls nothing.
  return std::make_shared<TimerInfo>(std::move(className), dynamic_cast<ITimerBehaviour*>(target));
}
engine::Object* Target(const TimerInfo& t) { return dynamic_cast<engine::Object*>(t.target); }
float Interval(const TimerManager& m) { return m.Interval(); }
void SetInterval(TimerManager& m, float v) { m.SetInterval(v); }

}  // namespace

void RegisterTimerManagerLua(engine::LuaState& lua) {
  engine::LuaClass<TimerInfo>(lua, "TimerInfo")
      .Static<&NewInfo>("New")
      .Property<&TimerInfo::tick, &TimerInfo::tick>("tick")
      .Property<&TimerInfo::stop, &TimerInfo::stop>("stop")
      .Property<&TimerInfo::delete_, &TimerInfo::delete_>("delete")
      .Property<&Target>("target")
      .Property<&TimerInfo::className, &TimerInfo::className>("className");
  engine::LuaClass<TimerManager>(lua, "TimerManager")
      .Base<engine::Behaviour>()
      .Method<&TimerManager::StartTimer>("StartTimer")
      .Method<&TimerManager::StopTimer>("StopTimer")
      .Method<&TimerManager::AddTimerEvent>("AddTimerEvent")
      .Method<&TimerManager::RemoveTimerEvent>("RemoveTimerEvent")
      .Method<&TimerManager::StopTimerEvent>("StopTimerEvent")
      .Method<&TimerManager::ResumeTimerEvent>("ResumeTimerEvent")
      .Property<&Interval, &SetInterval>("Interval");
}
