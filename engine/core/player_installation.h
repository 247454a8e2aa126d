// PlayerInstallation: puts a subsystem's hooks into a Player's frame at most once per Player.
//
// The hooks capture the token Claim returns. When the Player goes, its hooks and the token go with
// them, and the weak reference tells the next Claim to install again, even on a new Player at the old
// address. Main thread.
#pragma once
#include <functional>
#include <memory>

namespace engine {

class Player;

class PlayerInstallation {
 public:
  // A token for the new hooks to capture when `player` still needs them; null when it has them.
  // `onDropped` runs when the Player drops those hooks.
  std::shared_ptr<int> Claim(Player& player, std::function<void()> onDropped = {}) {
    if (player_ == &player && !token_.expired()) return nullptr;
    std::shared_ptr<int> token(new int(0), [onDropped = std::move(onDropped)](int* i) {
      delete i;
      if (onDropped) onDropped();
    });
    player_ = &player;
    token_ = token;
    return token;
  }

 private:
  Player* player_ = nullptr;
  std::weak_ptr<int> token_;
};

}  // namespace engine
