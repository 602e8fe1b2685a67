# Shared by scripts/build-windows and scripts/test-windows. Source it.
set -euo pipefail
ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
WIN_CACHE="${ULAKHAN_WIN_CACHE:-/var/cache/ulakhan-windows}"
WIN_SRC="$WIN_CACHE/src"
WIN_TOOLCHAIN="$WIN_CACHE/mingw-w64-x86_64.cmake"
WIN_BUILD_DIR="${WIN_BUILD_DIR:-$ROOT/build-windows}"
WIN_TRIPLE=x86_64-w64-mingw32
WIN_JOBS="${WIN_JOBS:-$(nproc)}"
# The dependencies prebuilt by this script elsewhere (see win_take_prebuilt).
WIN_PREBUILT="${ULAKHAN_PREBUILT:-$ROOT/../shared/prebuilt}"
WIN_PREBUILT_NAME=windows-deps-mingw-x64.tar.xz
# Wine keeps its own Windows (registry, services, installed programs) per checkout, so two
# checkouts testing at once never share a wineserver.
WIN_WINEPREFIX="${ULAKHAN_WINEPREFIX:-$WIN_BUILD_DIR/wine-prefix}"
# Long builds run at the lowest priority so the machine stays usable meanwhile.
WIN_NICE="nice -n 19"

win_sudo() { if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi; }
win_log() { echo "[build-windows $(date +%H:%M:%S)] $*"; }

win_host_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  ninja-build cmake autoconf automake libtool make pkg-config tcl dpkg-dev zip unzip
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n ca-certificates wixl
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

# Prints "$1-VERSION" for the newest source of package $1 that Debian offers now; fetches nothing.
win_source_name() {
  local pkg="$1" ver
  ver="$(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)"
  [ -n "$ver" ] || { echo "build-windows: no source package $pkg (deb-src missing?)" >&2; return 1; }
  echo "$pkg-${ver#*:}"
}

# Unpacks Debian's source of $1 (with Debian's patches applied) under $WIN_SRC once; prints
# the folder. With WIN_NO_FETCH=1 a source not unpacked yet fails instead.
win_source_dir() {
  local pkg="$1" name ver dir
  name="$(win_source_name "$pkg")" || return 1
  ver="${name#"$pkg-"}"
  dir="$WIN_SRC/$name"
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

# Which sources a build would use now. Only curl's is fetched here (its key holds two of its
# patches); the others are fetched when a dependency is really built.
win_fetch_sources() {
  win_ensure_deb_src
  mkdir -p "$WIN_SRC"
  QT_NAME="$(win_source_name qt6-base)"
  SODIUM_NAME="$(win_source_name libsodium)"
  SQLITE_NAME="$(win_source_name sqlite3)"
  GTEST_NAME="$(win_source_name googletest)"
  CURL_SRC="$(win_source_dir curl)"
  CURL_NAME="$(basename "$CURL_SRC")"
}

# The prebuilt archive: the same builds as below, made by this script on another machine.
# A dependency is taken from it when the archive's checksum is the one its SHA256SUMS lists
# and it holds a finished folder of exactly the name this script would build into, which is
# the Debian source's full version followed by the recipe's key (configure flags, toolchain,
# patches, and for Qt the SQLite source too). So a newer Debian point release of a source
# (curl 7.88.1-10+deb12u16, say) is not taken from an archive made with +deb12u15: point
# releases are fixes, often security fixes, that the program must ship with. That dependency
# alone is then built from the new source, as without an archive, and one line says so; the
# others still come from the archive. `scripts/build-windows --pack-prebuilt DIR` makes a new
# archive from this machine's cache.
WIN_PREBUILT_STATE=""  # "", "ok" or "no" once looked at
WIN_PREBUILT_LISTING=""
win_prebuilt_usable() {
  local a="$WIN_PREBUILT/$WIN_PREBUILT_NAME" sum listed
  if [ -z "$WIN_PREBUILT_STATE" ]; then
    WIN_PREBUILT_STATE=no
    if [ -f "$a" ]; then
      sum="$(sha256sum < "$a" | cut -d' ' -f1)"
      listed="$(sed -n "s/^\([0-9a-f]\{64\}\) [ *]$WIN_PREBUILT_NAME\$/\1/p" "$WIN_PREBUILT/SHA256SUMS" 2>/dev/null | head -1)"
      if [ "$sum" != "$listed" ]; then
        win_log "Prebuilt $a: checksum $sum is not the one in SHA256SUMS (${listed:-none}); not used"
      elif WIN_PREBUILT_LISTING="$(tar -tJf "$a" 2>/dev/null)"; then
        WIN_PREBUILT_STATE=ok
      else
        win_log "Prebuilt $a cannot be read; not used"
      fi
    fi
  fi
  [ "$WIN_PREBUILT_STATE" = ok ]
}

# Unpacks the cache folder $1 (a prefix's name) from the prebuilt archive when it holds it
# finished; the folder appears whole or not at all. Fails, saying why, when it does not.
win_take_prebuilt() {
  local name="$1" pkg="$2" tmp others
  win_prebuilt_usable || return 1
  if ! grep -qx "$name/\.done" <<<"$WIN_PREBUILT_LISTING"; then
    others="$(cut -d/ -f1 <<<"$WIN_PREBUILT_LISTING" | sort -u | grep "^$pkg-[0-9]" | paste -sd' ')" || others=""
    win_log "Prebuilt archive holds ${others:-no $pkg} but this build is $name (another Debian version or recipe); building it from source"
    return 1
  fi
  (
    exec 9>"$WIN_CACHE/.prebuilt.lock"
    flock 9
    [ -f "$WIN_CACHE/$name/.done" ] && exit 0
    tmp="$(mktemp -d "$WIN_CACHE/.unpack.XXXXXX")"
    tar -C "$tmp" -xJf "$WIN_PREBUILT/$WIN_PREBUILT_NAME" "$name"
    rm -rf "${WIN_CACHE:?}/$name"
    mv "$tmp/$name" "$WIN_CACHE/$name"
    rmdir "$tmp"
  )
  win_log "$pkg: unpacked from the prebuilt archive into $WIN_CACHE/$name"
}

# Packs the cached dependencies this checkout builds with into DIR/$WIN_PREBUILT_NAME and
# records its checksum in DIR/SHA256SUMS (other lines there are kept).
win_pack_prebuilt() {
  local dir="$1" names=() n
  mkdir -p "$dir"
  for n in "$QT_PREFIX" "$CURL_PREFIX" "$SODIUM_PREFIX" "$GTEST_PREFIX"; do names+=("$(basename "$n")"); done
  win_log "Packing ${names[*]} into $dir/$WIN_PREBUILT_NAME"
  tar -C "$WIN_CACHE" -cJf "$dir/$WIN_PREBUILT_NAME.tmp" "${names[@]}" "$(basename "$WIN_TOOLCHAIN")"
  mv "$dir/$WIN_PREBUILT_NAME.tmp" "$dir/$WIN_PREBUILT_NAME"
  touch "$dir/SHA256SUMS"
  sed -i "/ [ *]$WIN_PREBUILT_NAME\$/d" "$dir/SHA256SUMS"
  (cd "$dir" && sha256sum "$WIN_PREBUILT_NAME" >> SHA256SUMS)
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
  local ver="$SODIUM_NAME"
  SODIUM_PREFIX="$WIN_CACHE/$ver-$(win_key "$ver" "${SODIUM_CONFIGURE[*]}" SODIUM_STATIC)"
}
win_build_sodium() {
  local ver="$SODIUM_NAME"
  win_sodium_prefix
  [ -f "$SODIUM_PREFIX/.done" ] && { win_log "libsodium: cached $SODIUM_PREFIX"; return 0; }
  win_take_prebuilt "$(basename "$SODIUM_PREFIX")" libsodium && return 0
  SODIUM_SRC="$(win_source_dir libsodium)"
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
  local ver="$CURL_NAME" p patches=""
  for p in "${CURL_REVERSE_PATCHES[@]}"; do
    [ -f "$CURL_SRC/debian/patches/$p" ] && patches+="$(sha256sum < "$CURL_SRC/debian/patches/$p")"
  done
  CURL_PREFIX="$WIN_CACHE/$ver-$(win_key "$ver" "${CURL_CONFIGURE[*]}" "$patches")"
}
win_build_curl() {
  local ver="$CURL_NAME"
  win_curl_prefix
  [ -f "$CURL_PREFIX/.done" ] && { win_log "curl: cached $CURL_PREFIX"; return 0; }
  win_take_prebuilt "$(basename "$CURL_PREFIX")" curl && return 0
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
  local ver="$QT_NAME"
  QT_KEY="$(win_key "$ver" "${QT_CONFIGURE[*]}" "$(cat "$WIN_TOOLCHAIN")" "$SQLITE_NAME")"
  QT_PREFIX="$WIN_CACHE/$ver-$QT_KEY"
}
win_build_qt() {
  local key
  win_qt_prefix
  key="$QT_KEY"
  [ -f "$QT_PREFIX/.done" ] && { win_log "Qt: cached $QT_PREFIX"; return 0; }
  win_take_prebuilt "$(basename "$QT_PREFIX")" qt6-base && return 0
  QT_SRC="$(win_source_dir qt6-base)"
  SQLITE_SRC="$(win_source_dir sqlite3)"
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
  QT_NAME="$(win_source_name qt6-base 2>/dev/null)" &&
    SODIUM_NAME="$(win_source_name libsodium 2>/dev/null)" &&
    SQLITE_NAME="$(win_source_name sqlite3 2>/dev/null)" &&
    GTEST_NAME="$(win_source_name googletest 2>/dev/null)" &&
    CURL_SRC="$(WIN_NO_FETCH=1 win_source_dir curl 2>/dev/null)" || return 1
  CURL_NAME="$(basename "$CURL_SRC")"
  win_qt_prefix
  win_curl_prefix
  win_sodium_prefix
  win_gtest_prefix
  [ -f "$QT_PREFIX/.done" ] && [ -f "$CURL_PREFIX/.done" ] && [ -f "$SODIUM_PREFIX/.done" ]
}

# GoogleTest for MinGW, from Debian's source, for the cross-built unit tests.
GTEST_CMAKE=(-DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON)
win_gtest_prefix() {
  local ver="$GTEST_NAME"
  GTEST_PREFIX="$WIN_CACHE/$ver-$(win_key "$ver" "${GTEST_CMAKE[*]}" "$(cat "$WIN_TOOLCHAIN")")"
}
win_build_gtest() {
  local src ver="$GTEST_NAME"
  win_gtest_prefix
  [ -f "$GTEST_PREFIX/.done" ] && { win_log "googletest: cached $GTEST_PREFIX"; return 0; }
  win_take_prebuilt "$(basename "$GTEST_PREFIX")" googletest && return 0
  src="$(win_source_dir googletest)"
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
  win_make_icon "$WIN_BUILD_DIR/msi/ulakhan.ico"
  (
    win_pkg_config_env
    cmake -S "$ROOT" -B "$WIN_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$QT_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
      -DULAKHAN_WIN_ROOTS="$roots" -DULAKHAN_BUILD_TESTS=$tests \
      -DULAKHAN_WINDOWS_ICON="$WIN_BUILD_DIR/msi/ulakhan.ico" >/dev/null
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

# ---- The installer: dist/ulakhan-setup-x64.msi, made with Debian's wixl from the zip's folder.
WIN_MSI="$ROOT/dist/ulakhan-setup-x64.msi"
# Never changes: Windows Installer knows the product's versions by it, so a newer package
# replaces an older one in place.
WIN_MSI_UPGRADE_CODE=8d3c6f0e-4b57-4d0a-9a61-2f1e5c7b9d42
WIN_MSI_PUBLISHER=Ulakhan

# The product version as Windows Installer reads it (three numbers): the project's version
# from CMakeLists.txt, padded with zeros.
win_msi_version() {
  local v a b c
  v="$(sed -n 's/^project(Ulakhan VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
  IFS=. read -r a b c _ <<<"$v"
  echo "${a:-0}.${b:-0}.${c:-0}"
}

# The program's picture as a Windows icon, drawn by the program's own code on this machine.
win_make_icon() {
  local out="$1" tool="$WIN_BUILD_DIR/host/ulakhan-windows-icon"
  mkdir -p "$(dirname "$tool")"
  if [ ! -x "$tool" ] || [ "$ROOT/tools/windows-icon/main.cpp" -nt "$tool" ] || [ "$ROOT/src/ui/Icons.cpp" -nt "$tool" ]; then
    # shellcheck disable=SC2046
    g++ -std=c++20 -O1 -fPIC $(pkg-config --cflags Qt6Gui) -I"$ROOT/src" \
      "$ROOT/tools/windows-icon/main.cpp" "$ROOT/src/ui/Icons.cpp" -o "$tool.tmp" $(pkg-config --libs Qt6Gui)
    mv "$tool.tmp" "$tool"
  fi
  mkdir -p "$(dirname "$out")"
  # Written only when the picture changed, so the executable is not linked again for nothing.
  mkdir -p -m 0700 "$WIN_BUILD_DIR/host/runtime"
  XDG_RUNTIME_DIR="$WIN_BUILD_DIR/host/runtime" "$tool" "$out.new"
  if cmp -s "$out.new" "$out"; then rm -f "$out.new"; else mv "$out.new" "$out"; fi
}

# A WiX identifier for a path inside the package (letters, digits, _ and .; at most 72).
win_msi_id() {
  local id
  id="$1_$(tr -c 'A-Za-z0-9_.\n' '_' <<<"$2")"
  if [ ${#id} -gt 72 ]; then id="$1_$(sha1sum <<<"$2" | cut -c1-20)"; fi
  echo "$id"
}

# wixl 0.101 crashes on texts with Turkish letters outside Latin-1 (ı, ş, ğ, İ) under code
# page 1254: the package's own texts keep to ç, ö, ü.
# Writes the package's source: every file of the folder $1 below the install folder, one
# component each (wixl takes sources relative to its folder: $4 is the folder's name from there); the Start-menu shortcut; the Programs and Features entry.
# Install folder: %LOCALAPPDATA%\Programs\Ulakhan for the user who installs (the default, no
# administrator needed), or with ALLUSERS=1 from an administrator's prompt C:\Program
# Files\Ulakhan, which only administrators (and services running as LocalSystem) can write.
win_msi_source() {
  local app="$1" version="$2" icon="$3" src="$4" f
  cat <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Ulakhan" Language="1055" Codepage="1254" Version="$version"
           Manufacturer="$WIN_MSI_PUBLISHER" UpgradeCode="$WIN_MSI_UPGRADE_CODE">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perUser"
             Description="Ulakhan $version" Comments="Otelin SMS iletilerini gönderir."/>
    <Media Id="1" Cabinet="ulakhan.cab" EmbedCab="yes"/>
    <Icon Id="ulakhan.ico" SourceFile="$icon"/>
    <Property Id="ARPPRODUCTICON" Value="ulakhan.ico"/>
    <Property Id="ARPCOMMENTS" Value="Otelin SMS iletilerini gönderir."/>
    <Property Id="ARPNOMODIFY" Value="1"/>
WXS
  # Any other build of this product whose version is not newer (a rebuild of the same version
  # too) is removed before the files go in; the program's own files in the folder are no
  # part of any package and stay. A newer one installed stops this package.
  local a b c
  IFS=. read -r a b c <<<"$version"
  cat <<WXS
    <Upgrade Id="$WIN_MSI_UPGRADE_CODE">
      <UpgradeVersion Minimum="0.0.0" IncludeMinimum="yes" Maximum="$a.$b.$((c + 1))" Property="ULAKHAN_OLDER"/>
      <UpgradeVersion Minimum="$version" IncludeMinimum="no" OnlyDetect="yes" Property="ULAKHAN_NEWER"/>
    </Upgrade>
    <Condition Message="Bu bilgisayarda daha yeni bir Ulakhan sürümü kurulu.">NOT ULAKHAN_NEWER OR Installed</Condition>
    <!-- ALLUSERS=1: Program Files. Later runs on an installed product (repair, removal, the
         removal inside an upgrade) use the folder it was installed into, as recorded in its
         Programs and Features entry. -->
    <Property Id="ULAKHAN_INSTALLED_FOLDER">
      <RegistrySearch Id="InstalledFolder" Root="HKLM" Key="Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\[ProductCode]"
                      Name="InstallLocation" Type="raw" Win64="yes"/>
    </Property>
    <CustomAction Id="MachineFolder" Property="INSTALLDIR" Value="[ProgramFiles64Folder]Ulakhan\\"/>
    <CustomAction Id="InstalledFolder" Property="INSTALLDIR" Value="[ULAKHAN_INSTALLED_FOLDER]"/>
    <CustomAction Id="RecordFolder" Property="ARPINSTALLLOCATION" Value="[INSTALLDIR]"/>
    <InstallExecuteSequence>
      <RemoveExistingProducts After="InstallValidate"/>
      <Custom Action="MachineFolder" After="AppSearch">ALLUSERS=1 AND NOT Installed</Custom>
      <Custom Action="InstalledFolder" After="MachineFolder">Installed AND ULAKHAN_INSTALLED_FOLDER</Custom>
      <Custom Action="RecordFolder" After="CostFinalize"/>
    </InstallExecuteSequence>
    <InstallUISequence>
      <Custom Action="MachineFolder" After="AppSearch">ALLUSERS=1 AND NOT Installed</Custom>
      <Custom Action="InstalledFolder" After="MachineFolder">Installed AND ULAKHAN_INSTALLED_FOLDER</Custom>
    </InstallUISequence>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder"/>
      <Directory Id="LocalAppDataFolder">
        <Directory Id="UserPrograms" Name="Programs">
          <Directory Id="INSTALLDIR" Name="Ulakhan">
WXS
  win_msi_tree() {
    local dir="$1" indent="$2" e rel id
    for e in "$dir"/*; do
      rel="${e#"$app"/}"
      if [ -d "$e" ]; then
        id="$(win_msi_id d "$rel")"
        echo "$indent<Directory Id=\"$id\" Name=\"$(basename "$e")\">"
        win_msi_tree "$e" "$indent  "
        echo "$indent</Directory>"
      else
        id="$(win_msi_id f "$rel")"
        echo "$indent<Component Id=\"$id\" Guid=\"*\" Win64=\"yes\"><File Id=\"$id\" Source=\"$src/$rel\" Name=\"$(basename "$e")\" KeyPath=\"yes\"/></Component>"
      fi
    done
  }
  win_msi_tree "$app" "            "
  cat <<WXS
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Component Id="StartMenu" Guid="*" Win64="yes">
          <Shortcut Id="StartMenuShortcut" Name="Ulakhan" Description="Otelin SMS iletilerini gönderir"
                    Target="[INSTALLDIR]ulakhan.exe" WorkingDirectory="INSTALLDIR" Icon="ulakhan.ico" IconIndex="0"/>
          <RegistryValue Root="HKCU" Key="Software\\Ulakhan\\Installer" Name="StartMenuShortcut" Type="integer" Value="1" KeyPath="yes"/>
        </Component>
      </Directory>
    </Directory>
    <Feature Id="Ulakhan" Title="Ulakhan" Level="1" Absent="disallow">
WXS
  find "$app" -type f | sort | while IFS= read -r f; do
    echo "      <ComponentRef Id=\"$(win_msi_id f "${f#"$app"/}")\"/>"
  done
  cat <<WXS
      <ComponentRef Id="StartMenu"/>
    </Feature>
  </Product>
</Wix>
WXS
}

# Packs a folder laid out as the zip's into an installer: $1 the .msi to write (default
# dist/ulakhan-setup-x64.msi), $2 the version (default the project's), $3 the folder (default
# the zip's).
win_pack_msi() {
  local out="${1:-$WIN_MSI}" version="${2:-$(win_msi_version)}" app="${3:-$WIN_BUILD_DIR/package/Ulakhan}"
  local work="$WIN_BUILD_DIR/msi" base
  command -v wixl >/dev/null || win_ensure_host_packages wixl
  [ -f "$app/ulakhan.exe" ] || { echo "build-windows: no program folder $app" >&2; return 1; }
  mkdir -p "$work" "$(dirname "$out")"
  win_make_icon "$work/ulakhan.ico"
  base="$(cd "$(dirname "$app")" && pwd)"
  win_msi_source "$app" "$version" "$(realpath --relative-to="$base" "$work/ulakhan.ico")" "$(basename "$app")" \
    > "$work/ulakhan-$version.wxs"
  (cd "$base" && wixl --arch x64 -o "$out.tmp" "$work/ulakhan-$version.wxs")
  mv "$out.tmp" "$out"
  win_log "Packed $out (version $version, $(du -h "$out" | cut -f1))"
}
