/*
 * Zeroes the panel's offsets under the fixed root and lowers its top edge when QvUtil reports a
 * notch.
 */
#include "shell/update/black_panel.h"

#include "data/qv_util.h"
#include "engine/ui/rect_transform.h"
#include "shell/update/ui_loading.h"

void BlackPanel::Awake() {
  if (UILoading::Hooks().getSubRoot) transform()->SetParent(UILoading::Hooks().getSubRoot("UIFixedRoot"));
  transform()->set_localScale({1, 1, 1});
  if (engine::RectTransform* rt = engine::AsRect(transform())) {
    rt->set_offsetMin({0, 0});
    rt->set_offsetMax({0, 0});
  }
  // Captures nothing and asks Instance() per report, so a report without a panel does nothing.
  QvUtil::liuHaiReceiver = [](bool isLiuHai) {
    if (BlackPanel* panel = Instance()) panel->UpdateScreen(isLiuHai);
  };
}

void BlackPanel::UpdateScreen(bool isLiuHai) {
  if (!isLiuHai) return;
  engine::RectTransform* rt = engine::AsRect(transform());
  if (!rt) return;
  // An offset of -55 lowers the top edge; x stays.
  rt->set_offsetMax({rt->offsetMax().x, -kNotchInset});
  rt->set_offsetMin({rt->offsetMin().x, 0});
}
