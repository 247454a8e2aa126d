/*
 * Places the panel under the fixed UI root when a sub-root hook is installed, and toggles its game
 * object.
 */
#include "shell/update/loading.h"

#include "shell/update/ui_loading.h"

void Loading::Awake() {
  RecordSingleton();
  if (UILoading::Hooks().getSubRoot) transform()->SetParent(UILoading::Hooks().getSubRoot("UIFixedRoot"));
  // Local values are relative to the parent, so they follow the parenting.
  transform()->set_localPosition({0, 0, 0});
  transform()->set_localScale({1, 1, 1});
}

void Loading::Show() { gameObject()->SetActive(true); }
void Loading::Hide() { gameObject()->SetActive(false); }
