#!/usr/bin/env bash
# The inspector's page in a real browser: packs the demo, starts qvclient --inspect on it (no update,
# the demo's autoplay off so the scene holds still) and drives the page with Playwright in the system's
# headless chromium (inspector.test.mjs). Exits 77 (skipped) only when no chromium is installed.
#   run.sh QVPACK QVCLIENT DEMO_ART_DIR OUT_DIR
# The page's screenshot goes to OUT_DIR/inspector.png, and with QV_UPDATE_DOCS=1 to docs/inspector.png.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../../.." && pwd)
QVPACK=$1 QVCLIENT=$2 ART=$3 OUT=$4
SHOT=$OUT/inspector.png

CHROMIUM=${QV_CHROMIUM:-$(command -v chromium || true)}
if [ -z "$CHROMIUM" ]; then
  echo "inspector browser test: SKIPPED: no chromium on PATH (scripts/deps.sh installs it)" >&2
  exit 77
fi
if [ ! -d "$HERE/node_modules/playwright-core" ]; then
  (cd "$HERE" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund >&2)
fi

rm -rf "$OUT"
mkdir -p "$OUT/src"
cp -R "$ROOT/demo/game/." "$OUT/src/"
cp -R "$ART/." "$OUT/src/"
"$QVPACK" build "$OUT/src" "$OUT/pack" >"$OUT/pack.log"
"$QVPACK" package "$OUT/pack" "$OUT/app" --resources "$ROOT/app/Resources" >>"$OUT/pack.log"
printf 'require("Logic.Session").autoplay = false\n' >"$OUT/hold.lua"

"$QVCLIENT" --app-dir "$OUT/app" --persistent-dir "$OUT/persist" --no-update --screen 540x960 \
  --run-script "$OUT/hold.lua" --event-log "$OUT/events.jsonl" --max-seconds 120 --inspect \
  >"$OUT/client.out" 2>"$OUT/client.err" &
CLIENT=$!
trap 'kill "$CLIENT" 2>/dev/null || true; wait "$CLIENT" 2>/dev/null || true' EXIT
URL=""
for _ in $(seq 1 200); do
  URL=$(sed -n 's|^qvclient: inspector at \(http://127\.0\.0\.1:[0-9]*/?token=[0-9a-f]*\)$|\1|p' "$OUT/client.out")
  [ -n "$URL" ] && break
  kill -0 "$CLIENT" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$URL" ]; then
  echo "inspector browser test: qvclient printed no inspector address" >&2
  cat "$OUT/client.out" "$OUT/client.err" >&2
  exit 1
fi
QV_CHROMIUM=$CHROMIUM QV_INSPECTOR_URL=$URL QV_SCREENSHOT=$SHOT node "$HERE/inspector.test.mjs"
if [ "${QV_UPDATE_DOCS:-}" = 1 ]; then cp "$SHOT" "$ROOT/docs/inspector.png"; fi
