/*
 * Forwards application events: start goes to the registry, quit and focus changes go to functions
 * of the scripts' "Network" module.
 */
#include "shell/main_entry.h"

#include "engine/core/log.h"
#include "shell/base/app_facade.h"
#include "shell/update/game_manager.h"

void Main::Start() { AppFacade::Instance().StartUp(); }

void Main::OnApplicationQuit() { GameManager::CallMethod("Network", "kickout"); }

void Main::OnApplicationFocus(bool focused) {
  engine::Log::Info(focused ? "前台" : "后台");
  GameManager::CallMethod("Network", focused ? "FocusCheckNet" : "BackKickoutNet");
}
