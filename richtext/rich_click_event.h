// RichClickEvent: the scripts' handle on one click event (onHrefClick, onImageClick) of a link text.
// It refers to its text weakly: once the text is destroyed every operation does nothing. Listeners added
// from script keep their function handle until RemoveAllListeners or the text's destruction; a script
// error inside one is logged and the other listeners still run. Main thread only.
#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/lua/lua_handle.h"
#include "engine/ui/listener_list.h"
#include "engine/ui/text.h"

class RichClickEvent {
 public:
  enum class Kind { Href, Image };
  RichClickEvent(engine::Text* owner, Kind kind) : owner_(owner), kind_(kind) {}

  void AddListener(engine::LuaFunction func);
  void RemoveAllListeners();
  void Invoke(const std::string& arg);
  int GetListenerCount();
  // The event itself; none once the text is gone.
  engine::ListenerList<std::string>* get() const;

 private:
  engine::Ref<engine::Text> owner_;
  Kind kind_;
};
