/*
 * Exposes the transition calls and the render-queue component to scripts. The transition functions
 * look up the singleton on each call, so scripts hold no QiePing object themselves.
 */
#include "effects/effects_lua.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "effects/qie_ping.h"
#include "effects/qv_render_queue.h"
#include "engine/core/game_object.h"
#include "engine/lua/lua_class.h"

namespace {

// Throws instead of dereferencing a null instance; op puts the script call into the message, as in
// "QiePing.playAnim1: there is no QiePing in the scene".
QiePing& Transition(const char* op) {
  QiePing* q = QiePing::Instance();
  if (!q) throw std::runtime_error(std::string("QiePing.") + op + ": there is no QiePing in the scene");
  return *q;
}
void PlayAnim1(engine::LuaFunction handle) { Transition("playAnim1").playAnim1(std::move(handle)); }
void PlayAnim2(engine::LuaFunction handle) { Transition("playAnim2").playAnim2(std::move(handle)); }

}  // namespace

void RegisterEffectsFrameworkLua(engine::LuaState& lua) {
  engine::LuaClass<QiePing>(lua, "QiePing")
      .Base<engine::Behaviour>()
      .Static<&PlayAnim1>("playAnim1")
      .Static<&PlayAnim2>("playAnim2");
  using Q = QvRenderQueueUI;
  // Each field is named twice, once for reading and once for writing.
  engine::LuaClass<Q>(lua, "QvRenderQueueUI")
      .Base<engine::Behaviour>()
      .Property<&Q::sortOrder, &Q::sortOrder>("sortOrder")
      .Property<&Q::runOnlyOnce, &Q::runOnlyOnce>("runOnlyOnce")
      .Property<&Q::go, &Q::go>("go")
      .Property<&Q::layer, &Q::layer>("layer");
}
