// The update folder's components in the engine's type registry: GameManager, ThreadManager, AppView,
// UILoading, BlackPanel, Loading, ShowFPS, with the methods the platform and the loading screen's
// templates call by name. The host calls it before loading the start scene; AppView's creation calls it
// too, in time for the game manager's clones. Main thread; repeated calls do nothing.
#pragma once

void RegisterUpdateTypes();
