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
# the folder. With WIN_NO_FETCH=1 a source not unpacked yet fails instead.
win_source_dir() {
  local pkg="$1" ver dir
  ver="$(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)"
  [ -n "$ver" ] || { echo "build-windows: no source package $pkg (deb-src missing?)" >&2; return 1; }
  ver="${ver#*:}"
  dir="$WIN_SRC/$pkg-$ver"
  if [ ! -f "$dir/.unpacked" ]; then
    [ "${WIN_NO_FETCH:-0}" = 1 ] && return 1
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
win_sodium_prefix() {
  local ver
  ver="$(basename "$SODIUM_SRC")"
  SODIUM_PREFIX="$WIN_CACHE/$ver-$(win_key "$ver" "${SODIUM_CONFIGURE[*]}" SODIUM_STATIC)"
}
win_build_sodium() {
  local ver
  ver="$(basename "$SODIUM_SRC")"
  win_sodium_prefix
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
win_curl_prefix() {
  local ver p patches=""
  ver="$(basename "$CURL_SRC")"
  for p in "${CURL_REVERSE_PATCHES[@]}"; do
    [ -f "$CURL_SRC/debian/patches/$p" ] && patches+="$(sha256sum < "$CURL_SRC/debian/patches/$p")"
  done
  CURL_PREFIX="$WIN_CACHE/$ver-$(win_key "$ver" "${CURL_CONFIGURE[*]}" "$patches")"
}
win_build_curl() {
  local ver
  ver="$(basename "$CURL_SRC")"
  win_curl_prefix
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

win_qt_prefix() {
  local ver
  ver="$(basename "$QT_SRC")"
  QT_KEY="$(win_key "$ver" "${QT_CONFIGURE[*]}" "$(cat "$WIN_TOOLCHAIN")" "$(basename "$SQLITE_SRC")")"
  QT_PREFIX="$WIN_CACHE/$ver-$QT_KEY"
}
win_build_qt() {
  local key
  win_qt_prefix
  key="$QT_KEY"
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

# Sets the *_SRC and *_PREFIX variables from what is already unpacked, fetching and building
# nothing; then succeeds when Qt, curl and libsodium are all built.
win_deps_cached() {
  [ -f "$WIN_TOOLCHAIN" ] || return 1
  QT_SRC="$(WIN_NO_FETCH=1 win_source_dir qt6-base)" &&
    CURL_SRC="$(WIN_NO_FETCH=1 win_source_dir curl)" &&
    SODIUM_SRC="$(WIN_NO_FETCH=1 win_source_dir libsodium)" &&
    SQLITE_SRC="$(WIN_NO_FETCH=1 win_source_dir sqlite3)" || return 1
  win_qt_prefix
  win_curl_prefix
  win_sodium_prefix
  [ -f "$QT_PREFIX/.done" ] && [ -f "$CURL_PREFIX/.done" ] && [ -f "$SODIUM_PREFIX/.done" ]
}

# GoogleTest for MinGW, from Debian's source, for the cross-built unit tests.
GTEST_CMAKE=(-DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON)
win_build_gtest() {
  local src ver key
  src="$(win_source_dir googletest)"
  ver="$(basename "$src")"
  key="$(win_key "$ver" "${GTEST_CMAKE[*]}" "$(cat "$WIN_TOOLCHAIN")")"
  GTEST_PREFIX="$WIN_CACHE/$ver-$key"
  [ -f "$GTEST_PREFIX/.done" ] && { win_log "googletest: cached $GTEST_PREFIX"; return 0; }
  win_log "googletest: building into $GTEST_PREFIX"
  local work="$WIN_CACHE/work/$ver"
  rm -rf "$work" "$GTEST_PREFIX"
  $WIN_NICE cmake -S "$src" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" \
    -DULAKHAN_WIN_ROOTS= -DCMAKE_INSTALL_PREFIX="$GTEST_PREFIX" "${GTEST_CMAKE[@]}" >/dev/null
  $WIN_NICE cmake --build "$work" --parallel "$WIN_JOBS" >/dev/null
  cmake --install "$work" >/dev/null
  rm -rf "$work"
  touch "$GTEST_PREFIX/.done"
}

# Only the cached prefixes are searched for pkg-config files: never the build machine's.
win_pkg_config_env() {
  export PKG_CONFIG_LIBDIR="$CURL_PREFIX/lib/pkgconfig:$SODIUM_PREFIX/lib/pkgconfig"
  export PKG_CONFIG_PATH=
}

# Cross-builds Ulakhan (and with $1 = 1 the unit tests that need no local server) in
# $WIN_BUILD_DIR, against Qt's own toolchain file, which loads ours.
win_build_ulakhan() {
  local with_tests="${1:-0}" roots="$CURL_PREFIX;$SODIUM_PREFIX" tests=OFF
  if [ "$with_tests" = 1 ]; then
    win_build_gtest
    roots+=";$GTEST_PREFIX"
    tests=ON
  fi
  win_log "Ulakhan: building in $WIN_BUILD_DIR"
  (
    win_pkg_config_env
    cmake -S "$ROOT" -B "$WIN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
      -DULAKHAN_WIN_ROOTS="$roots" -DULAKHAN_BUILD_TESTS=$tests >/dev/null
    cmake --build "$WIN_BUILD_DIR" --parallel "$WIN_JOBS"
  )
}

# Folders where the DLLs the program needs are found; anything not found here is Windows' own.
win_dll_dirs() {
  local d
  for d in "$QT_PREFIX/bin" \
           "/usr/lib/gcc/$WIN_TRIPLE/$(ls /usr/lib/gcc/$WIN_TRIPLE | grep -- '-posix$' | sort -V | tail -1)" \
           "/usr/$WIN_TRIPLE/lib"; do
    [ -d "$d" ] && echo "$d"
  done
  return 0
}

# Copies into $1 every DLL that the executables and DLLs under $1 import from win_dll_dirs,
# and what those import in turn.
win_copy_dlls() {
  local dest="$1" changed=1 f dll dir
  local -a dirs
  mapfile -t dirs < <(win_dll_dirs)
  while [ "$changed" = 1 ]; do
    changed=0
    while IFS= read -r dll; do
      [ -f "$dest/$dll" ] && continue
      for dir in "${dirs[@]}"; do
        f="$(find "$dir" -maxdepth 1 -iname "$dll" | head -1)"
        if [ -n "$f" ]; then
          cp "$f" "$dest/$(basename "$f")"
          changed=1
          break
        fi
      done
    done < <(find "$dest" -iname '*.exe' -o -iname '*.dll' | xargs -r $WIN_TRIPLE-objdump -p |
             sed -n 's/^\s*DLL Name: //p' | sort -u)
  done
}

# dist/ulakhan-windows-x64.zip: one folder "Ulakhan" to copy anywhere and run.
WIN_ZIP="$ROOT/dist/ulakhan-windows-x64.zip"
win_pack_zip() {
  local stage="$WIN_BUILD_DIR/package" app
  app="$stage/Ulakhan"
  rm -rf "$stage"
  mkdir -p "$app/platforms" "$app/sqldrivers" "$app/translations"
  cp "$WIN_BUILD_DIR/ulakhan.exe" "$app/"
  cp "$QT_PREFIX/plugins/platforms/qwindows.dll" "$app/platforms/"
  cp "$QT_PREFIX/plugins/sqldrivers/qsqlite.dll" "$QT_PREFIX/plugins/sqldrivers/qsqlodbc.dll" "$app/sqldrivers/"
  # Qt's own texts (buttons of message boxes, context menus) in Turkish. The catalogue is
  # the same file on every platform.
  cp /usr/share/qt6/translations/qtbase_tr.qm "$app/translations/"
  win_copy_dlls "$app"
  find "$app" -iname '*.exe' -o -iname '*.dll' | xargs $WIN_TRIPLE-strip --strip-unneeded
  # Qt looks for its plugins and translations beside the program, never at the build paths.
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' > "$app/qt.conf"
  # Notepad-friendly: a byte-order mark and CRLF line ends.
  { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$ROOT/scripts/windows/BENIOKU.txt"; } > "$app/BENIOKU.txt"
  mkdir -p "$(dirname "$WIN_ZIP")"
  rm -f "$WIN_ZIP"
  (cd "$stage" && zip -q -r -X -9 "$WIN_ZIP" Ulakhan)
  win_log "Packed $WIN_ZIP ($(du -h "$WIN_ZIP" | cut -f1))"
}
