# The harness of scripts/test-windows: a virtual screen, Wine's environment, the provider
# simulator, PASS/FAIL counts and what the stages share for finding windows. Sourced once,
# after the build; every stage file under scripts/windows/test-*.sh defines functions that
# scripts/test-windows calls.
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
WORK="$(mktemp -d)"
passed=0 failed=0
xpid="" sim_pid=""
# Commands a stage adds for the end of the run, however it ends (a server of its own, say).
cleanup_hooks=()
export WINEPREFIX="$WIN_WINEPREFIX" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers: the program needs neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset QT_QPA_PLATFORM http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
cleanup() {
  local hook
  for hook in "${cleanup_hooks[@]}"; do eval "$hook" || true; done
  wineserver -k 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
# Runs a stage and says how long it took.
timed() {
  local t0=$SECONDS
  "$@"
  echo "($* took $((SECONDS - t0)) s)"
}
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# A virtual screen (scripts/lib.sh).
start_xvfb 1280x800x24 || exit 1
xpid=$XVFB_PID

winpath() { winepath -w "$1" 2>/dev/null; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi
wineserver -w
# The fonts a Windows has and the program asks for: Tahoma (Windows' dialog font, the
# status bar's) and Arial (the main window's). Without them Wine finds no such faces and Qt
# falls back to a math font whose line height puts the text of every QLineEdit out of sight.
# Debian's Wine puts none of its fonts into a prefix; Wine's own Tahoma goes in, and Arial is
# DejaVu Sans under Arial's name (Liberation Sans there draws neither ı nor İ).
for f in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
  if [ -f "$f" ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/$(basename "$f")" ]; then
    cp "$f" "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
done
if ! grep -q '^"Arial"="DejaVu Sans"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'DejaVu Sans' /f >/dev/null 2>&1 || true
  wineserver -w
fi

# The locale Wine's programs run in: en (Wine's default, en-US) or tr (Turkish Windows).
# Wine takes the user's locale (GetUserDefaultLocaleName, the formats GetLocaleInfo gives,
# which it also writes to HKCU\Control Panel\International) from LC_MESSAGES, and the system
# locale with its ANSI and OEM code pages (1254 and 857 for Turkish) from LC_CTYPE; LC_ALL
# sets both. Only Wine's processes get it (wine_env), never this script's own tools, whose
# matching a Turkish locale would change (i and I are two letters apart there). The Turkish
# locale is generated here with localedef from Debian's locales package, into a folder of
# this checkout (LOCPATH), so the machine's own locales are left alone.
wine_env=()
wine_locale() {
  case "$1" in
    en) wine_env=(LC_ALL=C.UTF-8 LANG=C.UTF-8) ;;
    tr)
      local dir="$WIN_BUILD_DIR/locale"
      if [ ! -f "$dir/tr_TR.UTF-8/LC_CTYPE" ]; then
        mkdir -p "$dir"
        localedef -i tr_TR -f UTF-8 "$dir/tr_TR.UTF-8" ||
          { echo "could not generate tr_TR.UTF-8 (package locales)" >&2; return 1; }
      fi
      wine_env=(LOCPATH="$dir" LC_ALL=tr_TR.UTF-8 LANG=tr_TR.UTF-8) ;;
    *) echo "wine_locale: en or tr, not $1" >&2; return 1 ;;
  esac
}
wine_locale en
# wine with the locale of wine_locale.
lwine() { env "${wine_env[@]}" wine "$@"; }
# A value of the user's regional settings as Wine's programs see it in that locale: reg.exe
# starts in it, and Wine writes the locale's formats there as a process starts.
intl_value() {
  lwine reg query 'HKCU\Control Panel\International' /v "$1" 2>/dev/null |
    tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p" || true
}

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
  (cd "$app" && WINEPATH= QT_PLUGIN_PATH= exec env "${wine_env[@]}" wine ulakhan.exe) >"$WORK/app.out" 2>&1 &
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
# Presses the focused button of box $1 (Yes, "Evet", in the program's questions) with Space:
# Wine takes no Return from the Turkish keymap, and the first key after the box appears can be
# lost, so it tries a few times until the box is gone.
press_box() {
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    sleep 0.3
    xdotool key space 2>/dev/null || true
    sleep 0.5
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    [ -z "$(xdotool search --onlyvisible --name '^Ulakhan$' 2>/dev/null | grep -x "$1")" ] && return 0
  done
  return 1
}

# F11 on the main window $win and Yes to the close question; true when the program ($app_pid)
# has ended within 20 seconds.
close_program() {
  local box=""
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key F11 2>/dev/null || true
  for _ in $(seq 50); do box=$(boxes | head -1); [ -n "$box" ] && break; sleep 0.2; done
  [ -n "$box" ] && { press_box "$box" || true; }
  ends_within "$app_pid" 20
}
# Whether the process $1 ends within $2 seconds.
ends_within() {
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
