/*
 * Routes update notifications to the loading screen. Awake subscribes the view to a fixed list of
 * names, and OnMessage then picks the UILoading operation for each message and hands it the body
 * as text. Progress and download messages use static operations; the others need a live loading
 * screen. A name in the list without an operation is accepted and ignored.
 */
#include "shell/update/app_view.h"

#include <any>
#include <cstdint>
#include <exception>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "shell/base/app_facade.h"
#include "shell/base/manager_name.h"
#include "shell/update/ui_loading.h"
#include "shell/update/update_types.h"

// Built once on first use and returned by reference, so removal and registration in Awake work
// from the same names.
const std::vector<std::string>& AppView::InterestList() {
  static const std::vector<std::string> names = {
      std::string(NotiConst::UPDATE_MESSAGE),   std::string(NotiConst::UPDATE_EXTRACT),
      std::string(NotiConst::UPDATE_CHECK),     std::string(NotiConst::UPDATE_START),
      std::string(NotiConst::UPDATE_ASK),       std::string(NotiConst::UPDATE_PROGRESS),
      std::string(NotiConst::UPDATE_DOWNLOAD),  std::string(NotiConst::UPDATE_FINISH),
      std::string(NotiConst::UPDATE_FAILURE),   std::string(NotiConst::EXTRACT_START),
      std::string(NotiConst::EXTRACT_PROGRESS), std::string(NotiConst::EXTRACT_FINISH),
  };
  return names;
}

void AppView::Awake() {
  // The view is attached before the game manager clones the loading screen's template.
  RegisterUpdateTypes();
  // Removing first keeps the view from being listed twice if it was already registered.
  facade().RemoveMessage(this, InterestList());
  facade().RegisterMessage(this, InterestList());
}

// The pointer form of any_cast gives null on a mismatch and matches the exact type only, so each
// supported type has its own test. An int 5 becomes "5", while an unlisted type such as unsigned
// falls through to its type name.
std::string BodyText(const Message& message) {
  const std::any& b = message.Body;
  if (!b.has_value()) return {};
  if (auto* s = std::any_cast<std::string>(&b)) return *s;
  if (auto* v = std::any_cast<std::string_view>(&b)) return std::string(*v);
  // A null C string would be undefined behaviour in std::string, so it reads as empty text.
  if (auto* c = std::any_cast<const char*>(&b)) return *c ? *c : "";
  if (auto* f = std::any_cast<float>(&b)) return engine::ToString(*f);
  if (auto* d = std::any_cast<double>(&b)) return engine::ToString(*d);
  if (auto* i = std::any_cast<int>(&b)) return engine::ToString(*i);
  if (auto* l = std::any_cast<int64_t>(&b)) return engine::ToString(*l);
  if (auto* t = std::any_cast<bool>(&b)) return *t ? "True" : "False";
  return std::string(b.type().name());  // as an object without its own text form reads
}

namespace {

using Op = void (UILoading::*)(std::string_view);

// The main-thread operations by notification name; "UpdateMessage" and "UpdateExtract" call nothing.
Op MainThreadOp(const std::string& name) {
  static const std::pair<std::string_view, Op> ops[] = {
      {NotiConst::EXTRACT_START, &UILoading::OnExtractStart},
      {NotiConst::EXTRACT_PROGRESS, &UILoading::OnExtractProgress},
      {NotiConst::EXTRACT_FINISH, &UILoading::OnExtractFinish},
      {NotiConst::UPDATE_CHECK, &UILoading::UpdateCheck},
      {NotiConst::UPDATE_START, &UILoading::UpdateStart},
      {NotiConst::UPDATE_ASK, &UILoading::UpdateAsk},
      {NotiConst::UPDATE_FINISH, &UILoading::UpdateFinish},
      {NotiConst::UPDATE_FAILURE, &UILoading::UpdateFailure},
  };
  for (const auto& [n, op] : ops)
    if (n == name) return op;
  // Null tells OnMessage that the name has no operation, and the message is dropped.
  return nullptr;
}

}  // namespace

void AppView::OnMessage(const Message& message) {
  try {
    const std::string& name = message.Name;
    // The two names with static operations are tested first, so these messages never touch the
    // screen instance.
    if (name == NotiConst::UPDATE_PROGRESS) {
      UILoading::UpdateProgress(BodyText(message));
    } else if (name == NotiConst::UPDATE_DOWNLOAD) {
      UILoading::UpdateDownload(BodyText(message));
    } else if (Op op = MainThreadOp(name)) {
      // Without a loading screen the message is dropped, not queued, and its body is not
      // converted.
      if (UILoading* screen = UILoading::Instance()) (screen->*op)(BodyText(message));
    }
  } catch (const std::exception& e) {
    // The exception stops here, so a failing operation does not reach the sender.
    engine::Log::Error(e.what());
  }
}
