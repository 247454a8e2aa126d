/*
 * Enters the update components in the engine's reflection registry. The shell base types go in
 * first, because the entries after them name Manager and View as bases. The strings are the lookup
 * names, so renaming a C++ member leaves them as they are.
 */
#include "shell/update/update_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "shell/base/shell_base_types.h"
#include "shell/update/app_view.h"
#include "shell/update/black_panel.h"
#include "shell/update/game_manager.h"
#include "shell/update/loading.h"
#include "shell/update/show_fps.h"
#include "shell/update/thread_manager.h"
#include "shell/update/ui_loading.h"

void RegisterUpdateTypes() {
  // A second caller on another thread waits until the first has finished. If the registration
  // throws, the flag stays unset and the next call runs it again.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterShellBaseTypes();
    engine::Reflect<GameManager>("GameManager").Base<Manager>();
    engine::Reflect<ThreadManager>("ThreadManager").Base<Manager>();
    engine::Reflect<AppView>("AppView").Base<View>();
    engine::Reflect<UILoading>("UILoading")
        .Base<engine::Behaviour>()
        .Method("Hide", &UILoading::Hide)
        .Method("UpdateAssetFinish", &UILoading::UpdateAssetFinish);
    engine::Reflect<BlackPanel>("BlackPanel").Base<engine::Behaviour>();
    engine::Reflect<Loading>("Loading")
        .Base<engine::Behaviour>()
        .Method("Show", &Loading::Show)
        .Method("Hide", &Loading::Hide);
    engine::Reflect<ShowFPS>("ShowFPS")
        .Base<engine::Behaviour>()
        .Field("f_UpdateInterval", &ShowFPS::f_UpdateInterval)
        .Field("f_LastInterval", &ShowFPS::f_LastInterval)
        .Field("i_Frames", &ShowFPS::i_Frames)
        .Field("f_Fps", &ShowFPS::f_Fps);
  });
}
