// QvEventDispatcher: the process-wide event bus, a static front over one QvEventController.
//
// The controller is created on first use and lives for the process. Every operation forwards to it and
// keeps its rules (see services/qv_event_controller.h). Main thread only.
#pragma once
#include <string>

#include "services/qv_event_controller.h"

class QvEventDispatcher {
 public:
  static QvEventController& m_eventController();
  static const QvEventController::Router& TheRouter() { return m_eventController().TheRouter(); }

  template <class... Args>
  static void AddEventListener(const std::string& name, std::type_identity_t<QvDelegate<Args...>> callback) {
    m_eventController().AddEventListener<Args...>(name, std::move(callback));
  }
  template <class... Args>
  static void RemoveEventListener(const std::string& name, const std::type_identity_t<QvDelegate<Args...>>& callback) {
    m_eventController().RemoveEventListener<Args...>(name, callback);
  }
  template <class... Args>
  static void TriggerEvent(const std::string& name, Args... args) {
    m_eventController().TriggerEvent<Args...>(name, std::move(args)...);
  }
  static void MarkAsPermanent(const std::string& name) { m_eventController().MarkAsPermanent(name); }
  static void Cleanup() { m_eventController().Cleanup(); }
};
