# start_xvfb [SCREEN]: starts a virtual X server; exports DISPLAY and sets XVFB_PID.
# Sourced by scripts/lib.sh and by the test and benchmark scripts that need a screen; sets no
# shell options of its own. The server picks the first free display number itself and says
# which once it accepts clients (-displayfd): runs started together never end up on one
# display, as they did when each searched for a free number and then started on it.
start_xvfb() {
  local fd n=""
  exec {fd}< <(exec Xvfb -displayfd 3 -screen 0 "${1:-1280x800x24}" -nolisten tcp 3>&1 >/dev/null 2>&1)
  XVFB_PID=$!
  read -r -t 30 n <&"$fd" || true
  exec {fd}<&-
  if [ -z "$n" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    echo "could not start Xvfb" >&2
    return 1
  fi
  export DISPLAY=":$n"
}
