// ChatLinkText: a Text for chat lines: anchor tags become clickable coloured links, quad tags (or the
// bracket shorthand "[quad ...][-]") become pictures on image children over the gaps they leave.
//
//   SetVerticesDirty: rewrite the shorthand, convert links into m_OutputText, size and load pictures
//   OnPopulateMesh:   lay out m_OutputText, place pictures and collapse their placeholders, link boxes
//   OnPointerClick:   links first (onHrefClick with the target), then pictures with an id (onImageClick)
//
// Picture images are pooled (entry i shows picture i), never destroyed, disabled when surplus. A
// picture's square side is id × size, clamped to four times the font size; a tag without an id takes
// the factor 1. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/image.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/text.h"
#include "richtext/href_info.h"

struct ImageInfo {
  std::string ImageName;
  engine::Vector2 ImageSize;
  std::string ImageId;  // the whole id attribute ("id=3"), or empty
  std::vector<engine::Rect> ImageBoxes;
};

// A click event whose listeners receive a link target or a picture id.
using HrefClickEvent = engine::ListenerList<std::string>;

class ChatLinkText : public engine::Text, public engine::IPointerClickHandler {
 public:
  std::string m_OutputText;
  std::vector<engine::Ref<engine::Image>> m_ImagesPool;
  std::vector<int> m_ImagesVertexIndex;
  std::vector<HrefInfo> m_HrefInfos;
  std::vector<ImageInfo> m_ImageInfos;
  HrefClickEvent m_OnHrefClick;
  HrefClickEvent m_OnImageClick;

  // The stored text with the bracket shorthand rewritten to quad tags (stored back when it changed).
  std::string GetText();
  HrefClickEvent* onHrefClick() { return &m_OnHrefClick; }
  HrefClickEvent* onImageClick() { return &m_OnImageClick; }

  void SetVerticesDirty() override;
  void OnPointerClick(engine::PointerEventData& e) override;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  engine::Image* PoolImage(size_t n);
};
