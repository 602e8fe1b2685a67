# Shared by scripts/test and scripts/run. Source it; it defines ensure_packages and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# Installs, with apt-get, the packages of scripts/packages.txt that are not installed yet.
ensure_packages() {
  local wanted missing=()
  wanted=$(grep -v '^\s*#' "$ROOT/scripts/packages.txt" | grep -v '^\s*$')
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds; extra arguments are passed to the build tool.
build() {
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$BUILD_DIR" "$@"
}

# Starts a virtual X server on a free display; exports DISPLAY and sets XVFB_PID. Runs started
# together search from different numbers, and a server that lost the race for its number is
# replaced by one on the next.
start_xvfb() {
  local n=$((200 + $$ % 500)) started=0 pid=""
  for _ in $(seq 20); do
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "${1:-1280x800x24}" -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      DISPLAY=":$n" xwininfo -root >/dev/null 2>&1 && { started=1; break; }
      sleep 0.1
    done
    [ "$started" = 1 ] && break
    kill "$pid" 2>/dev/null || true
    n=$((n + 1))
  done
  [ "$started" = 1 ] || { echo "could not start Xvfb" >&2; return 1; }
  XVFB_PID=$pid
  export DISPLAY=":$n"
}
