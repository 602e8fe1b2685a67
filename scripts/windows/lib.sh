# Shared by scripts/build-windows and scripts/test-windows. Source it.
set -euo pipefail
ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
WIN_CACHE="${ULAKHAN_WIN_CACHE:-/var/cache/ulakhan-windows}"
WIN_SRC="$WIN_CACHE/src"
WIN_TOOLCHAIN="$WIN_CACHE/mingw-w64-x86_64.cmake"
WIN_BUILD_DIR="${WIN_BUILD_DIR:-$ROOT/build-windows}"
WIN_TRIPLE=x86_64-w64-mingw32
WIN_JOBS="${WIN_JOBS:-$(nproc)}"
# Long builds run at the lowest priority so the machine stays usable meanwhile.
WIN_NICE="nice -n 19"

win_sudo() { if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi; }
win_log() { echo "[build-windows $(date +%H:%M:%S)] $*"; }

win_host_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  ninja-build cmake autoconf automake libtool make pkg-config tcl dpkg-dev zip unzip
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n ca-certificates
)

win_ensure_host_packages() {
  local missing=() p
  for p in "${win_host_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  win_log "Installing: ${missing[*]}"
  win_sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive win_sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Debian's source packages come from a deb-src entry kept in a file of our own.
win_ensure_deb_src() {
  local list=/etc/apt/sources.list.d/ulakhan-deb-src.sources
  if [ ! -f "$list" ]; then
    win_log "Adding $list"
    win_sudo tee "$list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    win_sudo apt-get update -qq
  fi
}

# Unpacks Debian's source of $1 (with Debian's patches applied) under $WIN_SRC once; prints
# the folder.
win_source_dir() {
  local pkg="$1" ver dir
  ver="$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -V | tail -1)"
  [ -n "$ver" ] || { echo "build-windows: no source package $pkg (deb-src missing?)" >&2; return 1; }
  ver="${ver#*:}"
  dir="$WIN_SRC/$pkg-$ver"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$dir.tmp"
    mkdir -p "$dir.tmp"
    (cd "$dir.tmp" && apt-get source -qq --only-source "$pkg=$ver" >&2)
    local unpacked
    unpacked="$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d | head -1)"
    mv "$unpacked" "$dir"
    rm -rf "$dir.tmp"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

win_fetch_sources() {
  win_ensure_deb_src
  mkdir -p "$WIN_SRC"
  QT_SRC="$(win_source_dir qt6-base)"
  CURL_SRC="$(win_source_dir curl)"
  SODIUM_SRC="$(win_source_dir libsodium)"
  SQLITE_SRC="$(win_source_dir sqlite3)"
}

win_write_toolchain() {
  local want
  want="$(cat <<'TC'
# MinGW-w64 cross toolchain for Ulakhan's Windows build (written by scripts/build-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# ULAKHAN_WIN_ROOTS lists the cached dependency prefixes a build searches besides the sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ULAKHAN_WIN_ROOTS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ULAKHAN_WIN_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TC
)"
  mkdir -p "$WIN_CACHE"
  if [ ! -f "$WIN_TOOLCHAIN" ] || [ "$(cat "$WIN_TOOLCHAIN")" != "$want" ]; then
    printf '%s\n' "$want" > "$WIN_TOOLCHAIN"
  fi
}

# A short hash of everything that decides how a dependency is built.
win_key() { printf '%s\n' "$@" | sha256sum | cut -c1-12; }

SODIUM_CONFIGURE=(--host=$WIN_TRIPLE --enable-static --disable-shared --disable-ssp --with-pic=no)
win_build_sodium() {
  local ver key
  ver="$(basename "$SODIUM_SRC")"
  key="$(win_key "$ver" "${SODIUM_CONFIGURE[*]}" SODIUM_STATIC)"
  SODIUM_PREFIX="$WIN_CACHE/$ver-$key"
  [ -f "$SODIUM_PREFIX/.done" ] && { win_log "libsodium: cached $SODIUM_PREFIX"; return 0; }
  win_log "libsodium: building into $SODIUM_PREFIX"
  local work="$WIN_CACHE/work/$ver"
  rm -rf "$work" "$SODIUM_PREFIX"; mkdir -p "$(dirname "$work")"
  cp -a "$SODIUM_SRC" "$work"
  (
    cd "$work"
    ./autogen.sh -s >/dev/null 2>&1 || autoreconf -fi >/dev/null
    $WIN_NICE ./configure --prefix="$SODIUM_PREFIX" "${SODIUM_CONFIGURE[@]}" >/dev/null
    $WIN_NICE make -j"$WIN_JOBS" -C src install >/dev/null
    make install-pkgconfigDATA >/dev/null
  )
  # A static libsodium must be declared as such to its users, or they expect DLL imports.
  sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DSODIUM_STATIC=1/' "$SODIUM_PREFIX/lib/pkgconfig/libsodium.pc"
  rm -rf "$work"
  touch "$SODIUM_PREFIX/.done"
}

CURL_CONFIGURE=(--host=$WIN_TRIPLE --enable-static --disable-shared
  --with-schannel --enable-sspi --without-openssl --without-gnutls --without-libpsl --without-brotli
  --without-zstd --without-nghttp2 --without-libidn2 --without-libssh2 --without-librtmp --without-zlib
  --without-ca-bundle --without-ca-path --disable-ftp --disable-file --disable-ldap --disable-ldaps
  --disable-rtsp --disable-dict --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smb
  --disable-smtp --disable-gopher --disable-mqtt --disable-manual --disable-docs)
# Debian's curl source carries its GnuTLS and NSS build patches last; they are taken back out
# for a Schannel build.
CURL_REVERSE_PATCHES=(99_nss.patch 90_gnutls.patch)
win_build_curl() {
  local ver key patches=""
  ver="$(basename "$CURL_SRC")"
  for p in "${CURL_REVERSE_PATCHES[@]}"; do
    [ -f "$CURL_SRC/debian/patches/$p" ] && patches+="$(sha256sum < "$CURL_SRC/debian/patches/$p")"
  done
  key="$(win_key "$ver" "${CURL_CONFIGURE[*]}" "$patches")"
  CURL_PREFIX="$WIN_CACHE/$ver-$key"
  [ -f "$CURL_PREFIX/.done" ] && { win_log "curl: cached $CURL_PREFIX"; return 0; }
  win_log "curl: building into $CURL_PREFIX"
  local work="$WIN_CACHE/work/$ver"
  rm -rf "$work" "$CURL_PREFIX"; mkdir -p "$(dirname "$work")"
  cp -a "$CURL_SRC" "$work"
  (
    cd "$work"
    for p in "${CURL_REVERSE_PATCHES[@]}"; do
      [ -f "debian/patches/$p" ] && patch -R -p1 -s < "debian/patches/$p"
    done
    autoreconf -fi >/dev/null 2>&1
    $WIN_NICE ./configure --prefix="$CURL_PREFIX" "${CURL_CONFIGURE[@]}" >/dev/null
    $WIN_NICE make -j"$WIN_JOBS" -C lib >/dev/null
    make -C lib install >/dev/null
    make -C include install >/dev/null
    make install-pkgconfigDATA >/dev/null
  )
  rm -rf "$work"
  touch "$CURL_PREFIX/.done"
}

QT_CONFIGURE=(-release -shared -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests -no-opengl -no-dbus -no-feature-vulkan -no-feature-network
  -no-feature-concurrent -no-feature-xml -no-feature-printsupport -no-feature-tabletevent
  -feature-direct2d -no-feature-direct2d1_1 -no-feature-androiddeployqt -no-zstd -no-icu
  -no-libjpeg -no-gif -qt-zlib -qt-pcre -qt-libpng -qt-harfbuzz -qt-freetype -qt-doubleconversion
  -sql-sqlite -qt-sqlite -sql-odbc -no-sql-psql -no-sql-mysql -no-sql-ibase -no-sql-oci -no-sql-db2)

# Debian's Qt source has no bundled SQLite: the amalgamation is made from Debian's sqlite3.
win_qt_bundle_sqlite() {
  local dest="$QT_SRC/src/3rdparty/sqlite"
  [ -f "$dest/sqlite3.c" ] && return 0
  win_log "Qt: making the SQLite amalgamation from $(basename "$SQLITE_SRC")"
  local work="$WIN_CACHE/work/sqlite-amalgamation"
  rm -rf "$work"; mkdir -p "$(dirname "$work")"
  cp -a "$SQLITE_SRC" "$work"
  (cd "$work" && ./configure >/dev/null && make sqlite3.c >/dev/null)
  mkdir -p "$dest"
  cp "$work/sqlite3.c" "$work/sqlite3.h" "$dest/"
  rm -rf "$work"
}

win_build_qt() {
  local ver key
  ver="$(basename "$QT_SRC")"
  key="$(win_key "$ver" "${QT_CONFIGURE[*]}" "$(cat "$WIN_TOOLCHAIN")" "$(basename "$SQLITE_SRC")")"
  QT_PREFIX="$WIN_CACHE/$ver-$key"
  [ -f "$QT_PREFIX/.done" ] && { win_log "Qt: cached $QT_PREFIX"; return 0; }
  win_qt_bundle_sqlite
  win_log "Qt: building into $QT_PREFIX (about an hour)"
  local work="$WIN_CACHE/work/qt-build-$key"
  mkdir -p "$work"
  (
    cd "$work"
    if [ ! -f build.ninja ]; then
      $WIN_NICE "$QT_SRC/configure" -prefix "$QT_PREFIX" "${QT_CONFIGURE[@]}" -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DULAKHAN_WIN_ROOTS= \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake > configure.log 2>&1 \
        || { tail -40 configure.log >&2; exit 1; }
    fi
    $WIN_NICE cmake --build . --parallel "$WIN_JOBS" > build.log 2>&1 || { tail -40 build.log >&2; exit 1; }
    cmake --install . > install.log 2>&1
  )
  rm -rf "$work"
  touch "$QT_PREFIX/.done"
}

# Set after win_fetch_sources and the three builds: where each dependency lives.
win_roots() { echo "$QT_PREFIX;$CURL_PREFIX;$SODIUM_PREFIX"; }
