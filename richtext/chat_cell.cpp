/*
 * Counts a chat row's text in UTF-16 units, so a character outside the basic plane counts as 2.
 */
#include "richtext/chat_cell.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf16.h"

int ChatCell::GetChatLenght() const {
  engine::RectTransform* r = bgText.get();
  auto* t = r ? r->gameObject()->GetComponent<engine::Text>() : nullptr;
  return t ? static_cast<int>(engine::utf16::FromUtf8(t->text()).size()) : 0;
}
