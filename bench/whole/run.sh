#!/usr/bin/env bash
# Whole-program comparisons, each against a baseline measured in the same run:
#   cold start  qvclient to `Game.OnInitOK` with the 54 Lua bundles and no update, against bare LuaJIT
#               (bench_whole_lua) running the same scripts from loose files
#   update      qvclient's download of the changed files from nginx on 127.0.0.1, against `curl` +
#               `md5sum` of the same files one after another
# Prints one "NAME: X.XX x" line per ratio (qvclient's median time over the baseline's). Everything it
# writes goes below BUILD/bench-whole/; nginx is its own child on a loopback port and stops on exit.
#
# Settings (environment): BUILD_DIR (default build), RUNS (cold-start runs, 7), UPDATE_RUNS (3),
# PAYLOAD_FILES (changed asset bundles in the update, 40), PAYLOAD_KB (size of each, 128),
# UPDATE_PARALLEL (qvclient's --update-parallel, 1), NO_BUILD=1 (use the programs already built).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$ROOT" && mkdir -p "${BUILD_DIR:-build}" && cd "${BUILD_DIR:-build}" && pwd)
OUT=$BUILD/bench-whole
RUNS=${RUNS:-7}
UPDATE_RUNS=${UPDATE_RUNS:-3}
PAYLOAD_FILES=${PAYLOAD_FILES:-40}
PAYLOAD_KB=${PAYLOAD_KB:-128}
UPDATE_PARALLEL=${UPDATE_PARALLEL:-1}
CLIENT_LIMIT=30  # seconds: --max-seconds of every qvclient run, so a stuck client cannot hang the bench

QVCLIENT=$BUILD/app/qvclient
QVPACK=$BUILD/tools/qvpack/qvpack
BASELINE=$BUILD/bench/whole/bench_whole_lua
NGINX_PID=

die() {
  echo "bench-whole: $*" >&2
  exit 1
}

stop_nginx() {
  [[ -n $NGINX_PID ]] || return 0
  kill -TERM "$NGINX_PID" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$NGINX_PID" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$NGINX_PID" 2>/dev/null || true
  wait "$NGINX_PID" 2>/dev/null || true
  NGINX_PID=
}
trap stop_nginx EXIT
trap 'exit 130' INT TERM

build_programs() {
  if [[ ${NO_BUILD:-0} == 1 ]]; then return; fi
  [[ -f $BUILD/build.ninja ]] || cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
  cmake --build "$BUILD" --target qvclient qvpack bench_whole_lua -j8 >"$OUT/build.log" 2>&1 ||
    die "the build failed; see $OUT/build.log"
}

# ---- the game source -------------------------------------------------------------------------------

# Bundle names the client registers ("lua_ui_bag", ...), read from the client's own list.
lua_bundle_names() {
  sed -n 's|^ *"lua/\(lua[a-z0-9_]*\)\.assetbundle",*$|\1|p' "$ROOT/shell/script/lua_bundles.h"
}

# The folder whose scripts go into a bundle: lua_ui_bag -> ui/bag, lua -> "" (the top level).
bundle_folder() {
  local rest=${1#lua}
  rest=${rest#_}
  echo "${rest//_//}"
}

# One small module: a data table built at load time and a few functions Game.OnInitOK calls.
write_module() {
  local file=$1 name=$2 version=$3
  mkdir -p "$(dirname "$file")"
  cat >"$file" <<EOF
-- $name (version $version)
local M = { name = "$name", version = $version }
local items = {}
for i = 1, 200 do
  items[i] = { id = i, key = "$name" .. "_" .. i, weight = (i * 7919) % 113 }
end
M.items = items

function M.total()
  local sum = 0
  for _, it in ipairs(items) do sum = sum + it.weight end
  return sum
end

function M.find(key)
  for _, it in ipairs(items) do
    if it.key == key then return it end
  end
end

function M.names(limit)
  local out = {}
  for i = 1, math.min(limit, #items) do out[#out + 1] = string.upper(items[i].key) end
  return table.concat(out, ",")
end

function M.init()
  M.sum = M.total()
  M.first = M.find("$name" .. "_1")
  M.label = M.names(5)
  return M.sum
end

return M
EOF
}

# SRC/lua: one module per Lua bundle, Main.lua requiring them all, the three logic files.
write_scripts() {
  local lua=$1 version=$2 requires="" bundle folder name
  for bundle in $(lua_bundle_names); do
    folder=$(bundle_folder "$bundle")
    name=mod_${bundle}
    if [[ -z $folder ]]; then
      write_module "$lua/$name.lua" "$name" "$version"
      requires+="  \"$name\",\n"
    else
      write_module "$lua/$folder/$name.lua" "$name" "$version"
      requires+="  \"${folder//\//.}.$name\",\n"
    fi
  done
  printf -- "-- Entry script: loads every module, one per Lua bundle.\nlocal modules = {\n%b}\n\n" "$requires" \
    >"$lua/Main.lua"
  cat >>"$lua/Main.lua" <<'EOF'
function Main()
  BenchModules = {}
  for _, name in ipairs(modules) do BenchModules[#BenchModules + 1] = require(name) end
end
EOF
  mkdir -p "$lua/Logic"
  cat >"$lua/Logic/Network.lua" <<'EOF'
Network = {}
function Network.Start() Network.started = true end
function Network.Unload() Network.started = false end
function Network.kickout() end
function Network.FocusCheckNet() end
function Network.BackKickoutNet() end
EOF
  cat >"$lua/Logic/Game.lua" <<'EOF'
Game = {}
function Game.OnInitOK()
  local sum = 0
  for _, m in ipairs(BenchModules) do sum = sum + m.init() end
  Game.ready = Network.started and sum > 0
end
EOF
  cat >"$lua/Logic/Account.lua" <<'EOF'
Account = { user = nil }
function Account.Login(user) Account.user = user end
EOF
}

# SRC/bundles: PAYLOAD_FILES asset bundles of incompressible bytes, which the update replaces.
write_payload() {
  local bundles=$1 i
  for i in $(seq -w 1 "$PAYLOAD_FILES"); do
    mkdir -p "$bundles/payload_$i"
    head -c $((PAYLOAD_KB * 1024)) /dev/urandom >"$bundles/payload_$i/blob.bytes"
  done
}

write_source() {
  local src=$1 package=$2
  rm -rf "$src"
  mkdir -p "$src"
  printf '{"package": %d, "game": "1000", "build": "bench-1"}\n' "$package" >"$src/version.json"
  write_scripts "$src/lua" "$package"
  write_payload "$src/bundles"
}

make_game() {
  local v
  for v in 1 2; do
    write_source "$OUT/src/v$v" "$v"
    rm -rf "$OUT/pack/v$v"
    "$QVPACK" build "$OUT/src/v$v" "$OUT/pack/v$v" >"$OUT/qvpack-build-v$v.log" 2>&1 ||
      die "qvpack build v$v failed; see $OUT/qvpack-build-v$v.log"
  done
  rm -rf "$OUT/app" "$OUT/www" "$OUT/qvpack-update.log"
  "$QVPACK" package "$OUT/pack/v1" "$OUT/app" --resources "$ROOT/app/Resources" >"$OUT/qvpack-package.log" 2>&1 ||
    die "qvpack package failed; see $OUT/qvpack-package.log"
  # Two update servers: "same" holds the installed version (no update), "next" the new one.
  local server
  for server in same:v1 next:v2; do
    "$QVPACK" update "$OUT/pack/${server#*:}" "$OUT/www/${server%:*}" >>"$OUT/qvpack-update.log" 2>&1 ||
      die "qvpack update failed; see $OUT/qvpack-update.log"
  done
  local count want
  count=$(find "$OUT/pack/v1/lua" -name '*.assetbundle' | wc -l)
  want=$(lua_bundle_names | wc -l)
  [[ $count == "$want" ]] || die "the build holds $count Lua bundles, not the client's $want"
}

# ---- nginx -----------------------------------------------------------------------------------------

write_nginx_conf() {
  local prefix=$1 port=$2 root=$3
  mkdir -p "$prefix/logs" "$prefix/tmp"
  cat >"$prefix/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $prefix/nginx.pid;
error_log $prefix/logs/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  default_type application/octet-stream;
  sendfile on;
  client_body_temp_path $prefix/tmp/body;
  proxy_temp_path $prefix/tmp/proxy;
  fastcgi_temp_path $prefix/tmp/fastcgi;
  uwsgi_temp_path $prefix/tmp/uwsgi;
  scgi_temp_path $prefix/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $root;
  }
}
EOF
}

# Starts nginx on a free loopback port (a few tries: the port may be taken); sets PORT.
start_nginx() {
  local prefix=$OUT/nginx nginx _
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [[ -x $nginx ]] || die "nginx is not installed"
  for _ in $(seq 10); do
    PORT=$((20000 + RANDOM % 30000))
    write_nginx_conf "$prefix" "$PORT" "$OUT/www"
    "$nginx" -p "$prefix" -c "$prefix/nginx.conf" 2>>"$prefix/logs/start.log" &
    NGINX_PID=$!
    for _ in $(seq 50); do
      kill -0 "$NGINX_PID" 2>/dev/null || break
      if curl -sf -o /dev/null "http://127.0.0.1:$PORT/same/version.txt"; then return 0; fi
      sleep 0.1
    done
    stop_nginx
  done
  die "nginx did not start; see $prefix/logs/"
}

# ---- measuring -------------------------------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }

# A number member ("t", "frame") of the first event-log line matching a pattern, or nothing.
event_field() {
  grep -m1 -E "$2" "$1" | sed -n "s/.*\"$3\":\([0-9.eE+-]*\).*/\1/p"
}
event_time() { event_field "$1" "$2" t; }

# Run after Game.OnInitOK (outside the measured span): a module that failed to load would otherwise
# leave a plausible time.
write_check_script() {
  local n
  n=$(lua_bundle_names | wc -l)
  cat >"$OUT/check.lua" <<EOF
if not (Game and Game.ready and #BenchModules == $n) then error("the game did not initialise all $n modules") end
EOF
}

# One qvclient run; fails the bench unless it reached Game.OnInitOK without an error logged.
run_client() {
  local persist=$1 url=$2 events=$3
  "$QVCLIENT" --app-dir "$OUT/app" --persistent-dir "$persist" --update-url "$url" --event-log "$events" \
    --auto-confirm --exit-after-init --max-seconds "$CLIENT_LIMIT" --run-script "$OUT/check.lua" \
    --update-parallel "$UPDATE_PARALLEL" >/dev/null 2>"$events.stderr" || die "qvclient failed; see $events.stderr"
  grep -q '"function":"Game.OnInitOK"' "$events" || die "qvclient did not reach Game.OnInitOK; see $events"
  if grep -q '"level":"error"' "$events"; then die "qvclient logged an error; see $events"; fi
}

cold_start_client() {
  local persist=$OUT/run/persist-cold i t
  rm -rf "$persist"
  # The first start extracts the package into the data root; the runs measured after it start as
  # an installed game does.
  run_client "$persist" "http://127.0.0.1:$PORT/same/" "$OUT/run/cold-first.jsonl"
  for i in $(seq "$RUNS"); do
    run_client "$persist" "http://127.0.0.1:$PORT/same/" "$OUT/run/cold-$i.jsonl"
    grep -q '"name":"UpdateStart"' "$OUT/run/cold-$i.jsonl" && die "the cold start updated; see $OUT/run/cold-$i.jsonl"
    t=$(event_time "$OUT/run/cold-$i.jsonl" '"function":"Game.OnInitOK"')
    echo "$t"
  done
}

cold_start_baseline() {
  local i out
  for i in $(seq "$RUNS"); do
    out=$("$BASELINE" "$OUT/src/v1/lua" "$ROOT/engine/lua/lib") || die "bench_whole_lua failed"
    echo "${out#t }"
  done
}

# Prepares one installed, extracted client at version 1 for the update runs to copy.
prepare_update_client() {
  rm -rf "$OUT/run/persist-v1"
  run_client "$OUT/run/persist-v1" "http://127.0.0.1:$PORT/same/" "$OUT/run/update-prepare.jsonl"
}

# The files the client fetches: lines of the new files.txt whose MD5 differs from the installed one.
changed_files() {
  awk -F'|' 'NR == FNR { old[$1] = $2; next } old[$1] != $2 { print $4 }' \
    "$OUT/pack/v1/files.txt" "$OUT/www/next/1000/files.txt" | tr -d '\r'
}

# Seconds from UpdateStart to UpdateFinish, per run; checks the data root reached version 2.
update_client() {
  local i persist events start end frames
  for i in $(seq "$UPDATE_RUNS"); do
    persist=$OUT/run/persist-update
    events=$OUT/run/update-$i.jsonl
    rm -rf "$persist"
    cp -a "$OUT/run/persist-v1" "$persist"
    run_client "$persist" "http://127.0.0.1:$PORT/next/" "$events"
    start=$(event_time "$events" '"name":"UpdateStart"')
    end=$(event_time "$events" '"name":"UpdateFinish"')
    [[ -n $start && -n $end ]] || die "qvclient did not update; see $events"
    cmp -s "$persist/quelt_windows/files.txt" "$OUT/www/next/1000/files.txt" ||
      die "the update left a files.txt unlike the server's; see $events"
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
    frames=$(($(event_field "$events" '"name":"UpdateFinish"' frame) - $(event_field "$events" '"name":"UpdateStart"' frame)))
    echo "$frames" >>"$OUT/run/update-frames.txt"
  done
}

# One curl fetching the files one after another over one connection, then one md5sum of them all.
update_baseline() {
  local i f dst=$OUT/run/curl start end
  while IFS= read -r f; do
    printf 'url = "http://127.0.0.1:%s/next/1000/%s"\noutput = "%s/%s"\n' "$PORT" "$f" "$dst" "$f"
  done <"$OUT/run/changed.txt" >"$OUT/run/curl.conf"
  for i in $(seq "$UPDATE_RUNS"); do
    rm -rf "$dst"
    start=$(date +%s.%N)
    curl -sf --max-time 60 --create-dirs -K "$OUT/run/curl.conf" || die "curl failed"
    (cd "$dst" && xargs md5sum <"$OUT/run/changed.txt" >"$OUT/run/curl.md5") || die "md5sum failed"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
  done
  # Outside the timed span: the baseline must have fetched the right bytes, or its time means nothing.
  awk -F'|' 'NR == FNR { want[$4] = $2; next } { sub(/^ +/, "", $0); split($0, h, " +"); if (want[h[2]] != h[1]) bad++ }
    END { exit bad > 0 }' "$OUT/www/next/1000/files.txt" "$OUT/run/curl.md5" ||
    die "curl fetched files whose MD5 differs from the server's files.txt; see $OUT/run/curl.md5"
}

main() {
  mkdir -p "$OUT"
  build_programs
  for p in "$QVCLIENT" "$QVPACK" "$BASELINE"; do [[ -x $p ]] || die "$p is not built"; done
  make_game
  write_check_script
  rm -rf "$OUT/run"
  mkdir -p "$OUT/run"
  start_nginx

  local client base
  client=$(cold_start_client | median)
  base=$(cold_start_baseline | median)
  echo "cold start to Game.OnInitOK, median of $RUNS: qvclient $(ms "$client"), LuaJIT from loose files $(ms "$base")"
  echo "first start with extraction (one run): $(ms "$(event_time "$OUT/run/cold-first.jsonl" '"function":"Game.OnInitOK"')")"
  echo "cold start: $(ratio "$client" "$base") x"

  prepare_update_client
  changed_files >"$OUT/run/changed.txt"
  local n bytes
  n=$(wc -l <"$OUT/run/changed.txt")
  bytes=$(cd "$OUT/www/next/1000" && xargs du -cb <"$OUT/run/changed.txt" | tail -1 | cut -f1)
  client=$(update_client | median)
  base=$(update_baseline | median)
  echo "update of $n files ($((bytes / 1024)) KiB, $UPDATE_PARALLEL in flight), median of $UPDATE_RUNS: qvclient $(ms "$client") in" \
    "$(median <"$OUT/run/update-frames.txt") frames, curl + md5sum $(ms "$base")"
  echo "update: $(ratio "$client" "$base") x"
}

main "$@"
