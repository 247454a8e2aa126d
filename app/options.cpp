/*
 * Turns the command line into a ClientOptions, or into a message and an exit code when the client
 * should stop. CLI11 writes most values straight into the options' fields; the screen size, the
 * window flags and the inspector port go through locals first, because they need their own parsing
 * or a check against each other. Those checks run after parsing, and the first that fails ends the
 * call. Options are handed back only once the checks have passed, or early for --dump-api.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>

namespace qvclient {

namespace {

// "1080x1920" or "1080x1920@320".
bool ParseScreen(const std::string& text, ClientOptions& o) {
  // from_chars works on a pointer range and skips no leading blanks. In "1080x1920@320" the width
  // stops at 'x', the height at '@', and the density must use up the rest.
  const char* p = text.data();
  const char* end = p + text.size();
  int w = 0, h = 0;
  // Without an "@" part the density already in the options stays.
  float dpi = o.screenDpi;
  auto r = std::from_chars(p, end, w);
  // The end test comes before the dereference: "1080" alone leaves r.ptr at end, where there is no
  // character to compare.
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != 'x') return false;
  // For "1080x" this range is empty, which from_chars reports as an error.
  r = std::from_chars(r.ptr + 1, end, h);
  if (r.ec != std::errc()) return false;
  if (r.ptr != end) {
    if (*r.ptr != '@') return false;
    auto f = std::from_chars(r.ptr + 1, end, dpi);
    if (f.ec != std::errc() || f.ptr != end || dpi <= 0) return false;
  }
  // Both limits are inclusive and match the range the window presenter clamps a resize to.
  if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
  // Written only after every check, so a refused text leaves the previous size and density
  // untouched.
  o.screenWidth = w;
  o.screenHeight = h;
  o.screenDpi = dpi;
  return true;
}

}  // namespace

ParseResult ParseClientOptions(int argc, const char* const* argv) {
  ClientOptions o;
  CLI::App app{
      "qvclient: the desktop client. Boots the start scene, extracts and updates the resources, "
      "then runs the game's Lua scripts.",
      "qvclient"};
  std::string screen;
  bool window = false;
  // Each option is bound by reference: app.parse fills the field, and an option not given keeps
  // the field's initial value. A missing required folder is a ParseError, so it ends with exit
  // code 2.
  app.add_option("--app-dir", o.appDir, "Installed data path: StreamingAssets/ and Resources/")->required();
  app.add_option("--persistent-dir", o.persistentDir, "The platform's persistent data directory")->required();
  app.add_option("--data-root", o.dataRoot, "Override of the data root");
  app.add_option("--update-url", o.updateUrl, "Override of the update base URL (ends in /)");
  app.add_option("--platform", o.platform, "Platform kind to run as")
      ->check(CLI::IsMember({"windows", "android", "ios"}));
  app.add_option("--apk", o.apk, "Simulated Android package (zip) for --platform android");
  app.add_option("--screen", screen, "Screen size WxH[@DPI]");
  bool headless = false;
  app.add_flag("--headless", headless, "No window (the default)");
  app.add_flag("--window", window,
               "Open a window (SDL2): frames shown, mouse, touch, keys and text into the game, sound to the "
               "audio device; F1 frame times, F12 screenshot");
  app.add_option("--touch-from-mouse", o.touchFromMouse,
                 "In a window, the left mouse button acts as a touch (auto: on for --platform android)")
      ->check(CLI::IsMember({"on", "off", "auto"}));
  app.add_option("--event-log", o.eventLog, "Write JSON lines of notifications, calls, texts and logs");
  app.add_flag("--auto-confirm", o.autoConfirm, "Press the loading screen's confirm button when asked");
  app.add_option("--auto-retry", o.autoRetry, "Press retry up to N times after a failed update")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--max-frames", o.maxFrames, "Stop after N frames")->check(CLI::NonNegativeNumber);
  app.add_option("--max-seconds", o.maxSeconds, "Stop after S seconds of real time")->check(CLI::NonNegativeNumber);
  app.add_flag("--exit-after-init", o.exitAfterInit, "Stop once the scripts have started (Game.OnInitOK)");
  app.add_option("--exit-on", o.exitOn, "Stop after the frame in which this notification was sent (UpdateFailure, ...)");
  app.add_option("--run-script", o.runScript, "After the scripts started, run this Lua file")->check(CLI::ExistingFile);
  app.add_option("--screenshot", o.screenshot, "Write the last frame as PNG when the client stops");
  app.add_option("--audio-out", o.audioOut, "Write the mixed audio as a WAV file when the client stops");
  app.add_flag("--audio-device", o.audioDevice, "Play the mixed audio on the audio device (on with --window)");
  app.add_option("--start-scene", o.startScene, "Start scene name in Resources/ (default Start)");
  app.add_option("--key", o.key, "Content key of the Lua bundles (default: the build's key)");
  app.add_flag("--no-update", o.noUpdate, "Skip the hot update (AppConst.IsUpdate = false)");
  app.add_option("--update-key", o.updateKey,
                 "Ed25519 public key (PEM): the update's version.txt and files.txt must be signed with it")
      ->check(CLI::ExistingFile);
  app.add_flag("--no-update-space-check", o.noSpaceCheck, "Do not compare the update's size with the free space");
  app.add_option("--update-parallel", o.updateParallel,
                 "Hot-update transfers kept in flight at once (default 1: one file after another)")
      ->check(CLI::Range(1, 64));
  app.add_flag("--virtual-clock", o.virtualClock, "Fixed 1/60 s frames without sleeping (tests)");
  std::string inspectPort;
  // The handle is kept because a bare --inspect and no --inspect both leave inspectPort empty;
  // only count() tells them apart.
  CLI::Option* inspect =
      app.add_option("--inspect", inspectPort,
                     "Serve the inspector (a web page and a JSON API) on 127.0.0.1:PORT (none or 0: a free port); "
                     "the address with its access token is printed at start")
          ->expected(0, 1);
  app.add_flag("--dump-api", o.dumpApi, "Print the script API reference (Markdown) and exit");

  ParseResult r;
  try {
    // --dump-api needs no folders.
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]) == "--dump-api") {
        // Found by a plain scan before app.parse, which would refuse the missing folders. Nothing
        // else has been parsed, so the other fields hold their defaults.
        o.dumpApi = true;
        r.options = o;
        return r;
      }
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler must stand first; otherwise --help would
    // end with code 2.
    r.message = app.help();
    r.exitCode = 0;
    return r;
  } catch (const CLI::ParseError& e) {
    r.message = std::string(e.what()) + "\nRun with --help for the options.";
    r.exitCode = 2;
    return r;
  }
  if (!screen.empty() && !ParseScreen(screen, o)) {
    r.message = "--screen: expected WxH or WxH@DPI, got \"" + screen + "\"";
    r.exitCode = 2;
    return r;
  }
  if (window && headless) {
    r.message = "--window and --headless exclude each other";
    r.exitCode = 2;
    return r;
  }
  if (o.platform == "android" && o.apk.empty()) {
    r.message = "--platform android needs --apk FILE (the simulated package)";
    r.exitCode = 2;
    return r;
  }
  if (inspect->count() > 0) {
    o.inspect = true;
    int port = 0;
    auto [end, ec] = std::from_chars(inspectPort.data(), inspectPort.data() + inspectPort.size(), port);
    // Comparing the end pointer refuses trailing characters: "80a" yields 80 but stops at 'a'. An
    // empty text skips these tests and leaves the port at 0.
    if (!inspectPort.empty() && (ec != std::errc() || end != inspectPort.data() + inspectPort.size() || port < 0 ||
                                 port > 65535)) {
      r.message = "--inspect: expected a port from 0 to 65535, got \"" + inspectPort + "\"";
      r.exitCode = 2;
      return r;
    }
    o.inspectPort = port;
  }
  // --headless matters only for the conflict check above; the result follows --window alone.
  o.headless = !window;
  // Only ever switches the device on, so --audio-device without a window keeps its effect.
  if (window) o.audioDevice = true;
  r.options = o;
  return r;
}

}  // namespace qvclient
