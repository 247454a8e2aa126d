// ChatCell: the row view of the chat list, a record of layout rectangles and offsets that the scripts
// fill when a row is refreshed. Main thread only.
#pragma once
#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "engine/ui/recycling_scroller.h"

namespace engine {
class RectTransform;
}

class ChatCell : public engine::RowView {
 public:
  engine::Vector2 headOffset;
  engine::Vector2 nameOffset;
  engine::Vector2 msgOffset;
  engine::Vector2 talkOffset;
  engine::Ref<engine::RectTransform> headIcon;
  engine::Ref<engine::RectTransform> nameRect;
  engine::Ref<engine::RectTransform> bgText;
  engine::Ref<engine::RectTransform> chatText;
  engine::Ref<engine::RectTransform> chatBG;
  engine::Ref<engine::RectTransform> sysText;
  engine::Ref<engine::RectTransform> clanText;
  engine::Ref<engine::RectTransform> medalRect;

  // UTF-16 code units of the text on `bgText`'s object; 0 without one.
  int GetChatLenght() const;
  void ClanTextFunc() {}
  void MedalRectFunc() {}
};
