/*
 * Forwards the player's end event to a script function from Start until the component is
 * destroyed.
 */
#include "ui/video.h"

#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "shell/script/lua_manager.h"

void video::Start() {
  if (auto* own = GetComponent<engine::VideoPlayer>()) mvideo = own;
  engine::VideoPlayer* player = mvideo.get();
  if (!player) return;
  listener_ = player->endReached.AddListener([] {
    // A script error is logged here instead of escaping into the player's event.
    try {
      CallScriptMethod("CreatePanel", "OnVideoEnd");
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
    }
  });
  // Kept apart from the public mvideo, so OnDestroy unsubscribes from the right player even if
  // mvideo changes.
  subscribed_ = player;
}

void video::OnVideoStop() {
  if (engine::VideoPlayer* player = mvideo.get()) player->Stop();
}

void video::OnDestroy() {
  if (engine::VideoPlayer* player = subscribed_.get()) player->endReached.RemoveListener(listener_);
  subscribed_ = nullptr;
}
