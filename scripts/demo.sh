#!/usr/bin/env bash
# Runs the demo game end to end: builds the client, the build tool and the demo's generated art,
# packs version 1 of the demo as the installed application and version 2 on a local update server,
# and runs qvclient headless through first-start extraction, the update and the demo's scripted
# session. A second run with the same folders finds the client up to date and downloads nothing.
#
#   scripts/demo.sh            build, pack, serve and run (keeps the earlier run's client data)
#   scripts/demo.sh --fresh    forget the earlier run's client data first (extract and update again)
#   scripts/demo.sh --no-deps  skip the package check of scripts/deps.sh
#   scripts/demo.sh --window   on a desktop: play the demo yourself in a window, with its sound on the
#                              audio device (the scripted session steps aside; Escape or the close
#                              button quits; F1 shows frame times, F12 saves a screenshot)
#
# Everything it writes goes below build/demo-run/ (QV_BUILD_DIR moves build/); the update server
# listens on 127.0.0.1 only and is stopped when the script ends, however it ends.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QV_BUILD_DIR:-$ROOT/build}
OUT=$BUILD/demo-run
FRESH=0
DEPS=1
WINDOW=0
for arg in "$@"; do
  case "$arg" in
    --fresh) FRESH=1 ;;
    --window) WINDOW=1 ;;
    --no-deps) DEPS=0 ;;
    -h | --help)
      awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
      exit 0
      ;;
    *)
      echo "demo.sh: unknown option $arg (see --help)" >&2
      exit 2
      ;;
  esac
done

step() { printf '\n== %s\n' "$*"; }

if [ "$DEPS" -eq 1 ]; then
  step "Checking the Debian packages"
  bash "$ROOT/scripts/deps.sh"
fi

step "Building qvclient, qvpack and the demo's art in $BUILD"
mkdir -p "$OUT"
cmake -S "$ROOT" -B "$BUILD" -G Ninja >"$OUT/configure.log" 2>&1 || {
  cat "$OUT/configure.log" >&2
  exit 1
}
cmake --build "$BUILD" --target qvclient qvpack demo_art -j"$(nproc 2>/dev/null || echo 4)"
QVPACK=$BUILD/tools/qvpack/qvpack
QVCLIENT=$BUILD/app/qvclient

SRC=$OUT/src
PACK=$OUT/pack
APP=$OUT/app
WWW=$OUT/www
PERSIST=$OUT/persist
EVENTS=$OUT/events.jsonl
SHOT=$OUT/screenshot.png
AUDIO=$OUT/audio.wav
if [ "$FRESH" -eq 1 ]; then rm -rf "$PERSIST"; fi

# Version 1 is the game's sources plus the generated art; version 2 lays the update's changed files
# over version 1.
step "Staging the demo's sources (version 1 and version 2)"
rm -rf "$SRC"
mkdir -p "$SRC/v1" "$SRC/v2"
cp -R "$ROOT/demo/game/." "$SRC/v1/"
cp -R "$BUILD/demo/art/." "$SRC/v1/"
cp -R "$SRC/v1/." "$SRC/v2/"
cp -R "$ROOT/demo/update/." "$SRC/v2/"

step "Packing with qvpack"
"$QVPACK" build "$SRC/v1" "$PACK/v1"
"$QVPACK" build "$SRC/v2" "$PACK/v2"
"$QVPACK" package "$PACK/v1" "$APP" --resources "$ROOT/app/Resources"
"$QVPACK" update "$PACK/v2" "$WWW"
# The questionnaire page the demo opens in its web view (WebViewManager's default address).
cp "$ROOT/demo/web/wenjuan.html" "$WWW/"

step "Starting the update server"
SERVER_PID=""
# shellcheck disable=SC2317  # called through the trap
stop_server() {
  if [ -n "$SERVER_PID" ] && kill -0 "$SERVER_PID" 2>/dev/null; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
}
trap stop_server EXIT
"$QVPACK" serve "$WWW" --port 0 >"$OUT/server.log" 2>&1 &
SERVER_PID=$!
PORT=""
for _ in $(seq 1 100); do
  PORT=$(sed -n 's|^Serving .* at http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$OUT/server.log" | head -n 1)
  [ -n "$PORT" ] && break
  kill -0 "$SERVER_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$PORT" ]; then
  echo "demo.sh: the update server did not start:" >&2
  cat "$OUT/server.log" >&2
  exit 1
fi
echo "update server: http://127.0.0.1:$PORT/ (requests in $OUT/server.log)"

step "Running qvclient"
rm -f "$EVENTS" "$SHOT" "$AUDIO"
status=0
# In a window a person plays: no time limit, and the scripted session leaves the panel alone.
RUN=(--max-seconds 60)
if [ "$WINDOW" -eq 1 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "demo.sh: --window needs a desktop (DISPLAY is not set)" >&2
    exit 2
  fi
  PLAY=$OUT/play.lua
  printf 'require("Logic.Session").autoplay = false\n' >"$PLAY"
  RUN=(--window --screen 540x960 --run-script "$PLAY")
fi
# The data root is named explicitly: without it the bundle loader on a host without drive letters
# looks for updated bundles under the desktop rule's literal "d:/quelt_windows/", where the update
# never wrote them, and the game would show version 1's assets.
"$QVCLIENT" --app-dir "$APP" --persistent-dir "$PERSIST" --data-root "$PERSIST/quelt_windows" \
  --update-url "http://127.0.0.1:$PORT/" --event-log "$EVENTS" --auto-confirm --screenshot "$SHOT" --audio-out "$AUDIO" \
  "${RUN[@]}" || status=$?
echo

touch "$EVENTS"  # a client that failed on its options wrote none
downloads=$(grep -c '"name":"UpdateDownload"' "$EVENTS" || true)
outcome=$(sed -n 's/.*"kind":"tips","text":"\(更新完成，准备进入游戏。\|检查更新完毕，准备进入游戏。\)".*/\1/p' "$EVENTS" | tail -n 1)
exit_reason=$(sed -n 's/.*"kind":"exit","code":[0-9]*,"reason":"\([^"]*\)".*/\1/p' "$EVENTS" | tail -n 1)
echo "qvclient exit status: $status (${exit_reason:-no exit recorded})"
echo "update:               ${outcome:-not finished}"
echo "files downloaded:     $downloads"
echo "screenshot:           $SHOT"
echo "sound:                $AUDIO"
echo "event log:            $EVENTS"
echo "client log:           $PERSIST/logs/qvclient.log"
echo "update server log:    $OUT/server.log"
exit "$status"
