# Stage: the cross-built unit tests, each under Wine: Qt's and MinGW's DLLs from the build
# folders, Qt's plugins from Qt.
test_units() {
  local dll_path="" d exe name log offscreen
  while IFS= read -r d; do dll_path+="$(winpath "$d");"; done < <(win_dll_dirs)
  offscreen=windows
  [ -f "$QT_PREFIX/plugins/platforms/qoffscreen.dll" ] && offscreen=offscreen
  for exe in "$WIN_BUILD_DIR"/tests/*/test_*.exe; do
    name="$(basename "$exe" .exe)"
    # Qt's Turkish texts are looked for beside the program first, as in the zip.
    mkdir -p "$(dirname "$exe")/translations"
    cp /usr/share/qt6/translations/qtbase_tr.qm "$(dirname "$exe")/translations/"
    log="$WORK/$name.log"
    if (cd "$(dirname "$exe")" && WINEPATH="$dll_path" QT_PLUGIN_PATH="$(winpath "$QT_PREFIX/plugins")" \
          QT_QPA_PLATFORM="$offscreen" timeout 600 wine "$exe" --gtest_brief=1) >"$log" 2>&1; then
      pass "$name under Wine: $(grep -E '^\[  PASSED  \]' "$log" | tail -1)"
    else
      fail "$name under Wine"
      grep -E '^\[  FAILED  \]|Failure|error' "$log" | head -40
    fi
  done
}
