// AppView: the message view that turns the update notifications of the manager registry into calls on
// the loading screen (UILoading::Instance()).
//
// At creation it removes and then registers its interest list. The start-up command attaches one to
// the manager host object (and one more to "GlobalGenerator" when that exists).
// Threading: OnMessage runs on the sending thread. "UpdateProcess" and "UpdateDownload" come from the
// download worker's threads and go to UILoading's static, thread-safe operations without looking the
// loading screen up; every other name is handled on the main thread. A malformed body is logged as an
// error naming it; routing goes on.
#pragma once
#include <string>
#include <vector>

#include "shell/base/base.h"

class AppView : public View {
 public:
  static const std::vector<std::string>& InterestList();
  void OnMessage(const Message& message) override;

 protected:
  void Awake() override;
};

// The body of a notification as text: strings as they are, numbers in their general form, none as "".
std::string BodyText(const Message& message);
