// The screenshot steps between the frame end and the wait for focus: capture the screen into
// "screenshot.png" (JPEG content, as the platform expects the name) in the persistent data directory,
// then, on a device with a Java bridge and outside the editor, decode it into an Android bitmap and,
// when sharing, put it in the gallery and open the share chooser.
// Main thread only.
#pragma once

namespace vunsdk {

inline constexpr const char* kScreenshotFile = "screenshot.png";

// True when the share chooser was opened. A failing Java call is logged as an error and ends the
// steps, so the task that runs them can still finish.
bool SendScreenshotToPlatform(bool share);

}  // namespace vunsdk
