# Stage: the cross-built unit tests, each under Wine: Qt's and MinGW's DLLs from the build
# folders, Qt's plugins from Qt.
#   test_units [en|tr]    in Wine's English (default) or Turkish locale
test_units() {
  local locale="${1:-en}" tag="" dll_path="" d exe name log offscreen
  wine_locale "$locale" || { fail "[$locale] no $locale locale for Wine"; return; }
  [ "$locale" = en ] || tag="[$locale] "
  while IFS= read -r d; do dll_path+="$(winpath "$d");"; done < <(win_dll_dirs)
  offscreen=windows
  [ -f "$QT_PREFIX/plugins/platforms/qoffscreen.dll" ] && offscreen=offscreen
  for exe in "$WIN_BUILD_DIR"/tests/*/test_*.exe; do
    name="$(basename "$exe" .exe)"
    # Qt's Turkish texts are looked for beside the program first, as in the zip.
    mkdir -p "$(dirname "$exe")/translations"
    cp /usr/share/qt6/translations/qtbase_tr.qm "$(dirname "$exe")/translations/"
    log="$WORK/$name-$locale.log"
    if (cd "$(dirname "$exe")" && WINEPATH="$dll_path" QT_PLUGIN_PATH="$(winpath "$QT_PREFIX/plugins")" \
          QT_QPA_PLATFORM="$offscreen" timeout 600 env "${wine_env[@]}" wine "$exe" --gtest_brief=1) >"$log" 2>&1; then
      pass "$tag$name under Wine: $(grep -E '^\[  PASSED  \]' "$log" | tail -1)"
    else
      fail "$tag$name under Wine"
      # A program that crashed or timed out names no failed test: its log's end says more.
      grep -E '^\[  FAILED  \]|Failure|error' "$log" | head -40 || tail -20 "$log"
    fi
  done
}
