// Names of the match and map flow events sent over the event bus; each value equals its name.
#pragma once

namespace QvEvent {

struct BTEvent {
  static constexpr const char* BT_START_ACTION = "BT_START_ACTION";
  static constexpr const char* BT_DIED = "BT_DIED";
  static constexpr const char* BT_BACK_TOWN = "BT_BACK_TOWN";
  static constexpr const char* MAP_CREATE_SELF = "MAP_CREATE_SELF";
  static constexpr const char* MAP_CREATE_OTHERS = "MAP_CREATE_OTHERS";
  static constexpr const char* MAP_BATTLE_IDLE = "MAP_BATTLE_IDLE";
  static constexpr const char* MAP_CHAR_ADVEN = "MAP_CHAR_ADVEN";
  static constexpr const char* MAP_KILL_ADVEN = "MAP_KILL_ADVEN";
};

}  // namespace QvEvent
