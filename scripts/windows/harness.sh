# The harness of scripts/test-windows: a virtual screen, Wine's environment, the provider
# simulator, PASS/FAIL counts and what the stages share for finding windows. Sourced once,
# after the build; every stage file under scripts/windows/test-*.sh defines functions that
# scripts/test-windows calls.
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
WORK="$(mktemp -d)"
passed=0 failed=0
xpid="" sim_pid=""
export WINEPREFIX="$WIN_WINEPREFIX" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers: the program needs neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset QT_QPA_PLATFORM http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# A virtual screen on a free display number.
n=$((300 + $$ % 500))
for _ in $(seq 20); do
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 50); do
    DISPLAY=":$n" xwininfo -root >/dev/null 2>&1 && break 2
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$xpid" 2>/dev/null || true
  xpid=""
  n=$((n + 1))
done
[ -n "$xpid" ] || { echo "could not start Xvfb" >&2; exit 1; }
export DISPLAY=":$n"

winpath() { winepath -w "$1" 2>/dev/null; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi
wineserver -w

# The provider simulator (the Linux build) on 127.0.0.1; sets port. Its log is $WORK/sim.log.
start_simulator() {
  "$SIM" --port 0 --port-file "$WORK/port" --log "$WORK/sim.log" >"$WORK/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
  port="$(cat "$WORK/port")"
}

# Visible windows named exactly $1 and at least $2 pixels wide (or narrower than -$2). The
# main window and the question and error boxes all carry the title "Ulakhan": the boxes are
# the narrow ones.
named() {
  local w width
  for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] || continue
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { split($2, g, "x"); print g[1] }')
    if [ "${2:-0}" -ge 0 ]; then [ "${width:-0}" -ge "${2:-0}" ] && echo "$w"; else [ "${width:-0}" -lt "${2#-}" ] && echo "$w"; fi
  done
  return 0
}
boxes() { named Ulakhan -600; }
# Starts ulakhan.exe from $app with a clean DLL search path; waits for its main window.
start_program() {
  (cd "$app" && WINEPATH= QT_PLUGIN_PATH= exec wine ulakhan.exe) >"$WORK/app.out" 2>&1 &
  app_pid=$!
  win=""
  for _ in $(seq 120); do
    win=$(named Ulakhan 600 | head -1)
    [ -n "$win" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}
# Whether window $1 is stacked above window $2 (xwininfo lists the root's children top first).
above() {
  local order
  order=$(xwininfo -root -children | awk '/^ +0x/ {print $1}')
  local a b
  a=$(echo "$order" | grep -n -x "$(printf '0x%x' "$1")" | cut -d: -f1 | head -1)
  b=$(echo "$order" | grep -n -x "$(printf '0x%x' "$2")" | cut -d: -f1 | head -1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}
# Whether the process $1 ends within $2 seconds.
ends_within() {
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
