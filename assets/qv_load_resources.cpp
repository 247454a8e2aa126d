/*
 * Supplies the inert loader's tasks, which suspend for one frame so that awaiting callers still
 * see an asynchronous end.
 */
#include "assets/qv_load_resources.h"

engine::Task QvLoadResources::Initialize(std::function<void()> action) {
  engine::NextFrame next;
  co_await next;
  if (action) action();
}

engine::Task QvLoadResources::AsynLoadAb(std::string, BundleCallback) {
  engine::NextFrame next;
  co_await next;
}

engine::Task QvLoadResources::AsynUnloadAsset(std::string) {
  engine::NextFrame next;
  co_await next;
}
