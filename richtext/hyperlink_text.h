// HyperlinkText: ChatLinkText's links without pictures; links show in "#171DFF". Its conversion logs
// each link's preceding text and vertex numbers.
//
// HyperlinkTextClick forwards every link click of the HyperlinkText on its object to the script's
// Account.HyperlinkListener(target). ChatHrefClick logs the clicks of the ChatLinkText on its object
// while enabled. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/text.h"
#include "richtext/href_info.h"

class ChatLinkText;

class HyperlinkText : public engine::Text, public engine::IPointerClickHandler {
 public:
  std::string m_OutputText;
  std::vector<HrefInfo> m_HrefInfos;
  engine::ListenerList<std::string> m_OnHrefClick;
  engine::ListenerList<std::string>* onHrefClick() { return &m_OnHrefClick; }

  void SetVerticesDirty() override;
  void OnPointerClick(engine::PointerEventData& e) override;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class HyperlinkTextClick : public engine::Behaviour {
 protected:
  void Start() override;
};

class ChatHrefClick : public engine::Behaviour {
 public:
  ChatLinkText* chatText = nullptr;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int hrefListener_ = 0, imageListener_ = 0;
};
