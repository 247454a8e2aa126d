/*
 * Keeps the controller in a function-local static, so other static initialisers can already use
 * it.
 */
#include "services/qv_event_dispatcher.h"

QvEventController& QvEventDispatcher::m_eventController() {
  static QvEventController controller;
  return controller;
}
