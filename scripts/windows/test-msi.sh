# Stages: the installer, dist/ulakhan-setup-x64.msi, under Wine's msiexec: installed for the
# user, the installed program sends the demo queue, a newer package replaces it in place, the
# bad cases (the same package twice, an older one, a newer one while the program runs, a
# folder it cannot write), the per-machine folder, and removal, which leaves the program's
# own files. Wine's exit codes are the low byte of Windows' (1603 shows as 67).

# Where a per-user install puts the program, for the user Wine runs as.
msi_user_folder() { echo "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Ulakhan"; }
msi_start_menu() { echo "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Ulakhan.lnk"; }
# Product codes of the installed products named Ulakhan, one a line.
msi_products() { { wine uninstaller --list 2>/dev/null || true; } | tr -d '\r' | sed -n 's/^\({[0-9A-F-]*}\)|||Ulakhan$/\1/p'; }
msi_value() {  # $1 product code, $2 value name: from its Programs and Features entry
  wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v "$2" 2>/dev/null |
    tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' || true
}
msiexec_run() {  # msiexec with its arguments, which returns when the install is done; sets msi_rc
  wine msiexec "$@" >/dev/null 2>&1 && msi_rc=0 || msi_rc=$?
}
# Checksums of the program's own files in $1 (settings, journal, send history, send log, database).
msi_data_sums() {
  (cd "$1" && { find Ulakhan.Ini Ulakhan.Outbox.db Ulakhan.History.db Actions ulakhan-demo.db -type f 2>/dev/null || true; } | sort | xargs -r md5sum)
}
# Waits up to $1 seconds for the main window; sets win.
msi_wait_window() {
  win=""
  for _ in $(seq $(($1 * 2))); do
    win=$(named Ulakhan 600 | head -1)
    [ -n "$win" ] && return 0
    sleep 0.5
  done
  return 1
}
# F11 and Yes; waits until no window of the program is left.
msi_close_program() {
  local box=""
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key F11
  for _ in $(seq 50); do box=$(boxes | head -1); [ -n "$box" ] && break; sleep 0.2; done
  [ -n "$box" ] || return 1
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 100); do
    [ -z "$(named Ulakhan 0)" ] && return 0
    sleep 0.2
  done
  return 1
}

test_msi() {
  local msi="$WORK/msi" inst lnk code next later sums_before sums_after v a b c
  mkdir -p "$msi"
  inst="$(msi_user_folder)"
  lnk="$(msi_start_menu)"
  # A prefix kept from an earlier run starts without the product and its folder.
  for code in $(msi_products); do msiexec_run /x "$code" /qn; done
  rm -rf "$inst" "$WINEPREFIX/drive_c/Program Files/Ulakhan"

  msiexec_run /i "$(winpath "$WIN_MSI")" /qn /l*v "$(winpath "$msi/install.log")"
  code="$(msi_products)"
  if [ "$msi_rc" = 0 ] && [ -f "$inst/ulakhan.exe" ] && [ -f "$inst/platforms/qwindows.dll" ] &&
     [ -f "$inst/translations/qtbase_tr.qm" ] && [ -f "$lnk" ] && [ "$(wc -w <<<"$code")" = 1 ]; then
    pass "msiexec /i /qn installed into %LOCALAPPDATA%\\Programs\\Ulakhan, with the Start-menu shortcut and one Programs and Features entry"
  else
    fail "the install: exit $msi_rc, products: ${code:-none}"; ls -R "$inst" 2>&1 | head -20
    return
  fi
  v="$(msi_value "$code" DisplayVersion)|$(msi_value "$code" Publisher)|$(msi_value "$code" DisplayName)"
  [ "$v" = "$(win_msi_version)|$WIN_MSI_PUBLISHER|Ulakhan" ] && pass "Programs and Features entry: Ulakhan, version $(win_msi_version), publisher $WIN_MSI_PUBLISHER" \
    || fail "Programs and Features entry holds $v"
  [ -f "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Installer/$code/ulakhan.ico" ] &&
    grep -qa 'ulakhan\.exe' "$lnk" && pass "the shortcut starts the installed ulakhan.exe and carries the program's icon" ||
    fail "the shortcut or its icon is missing"

  # Wine's Programs and Features (its control panel's "Add/Remove Programs"), for the README.
  (exec wine control appwiz.cpl) >/dev/null 2>&1 &
  local cpl=$! arp=""
  for _ in $(seq 40); do arp=$(xdotool search --onlyvisible --name 'Add/Remove Programs' 2>/dev/null | head -1) || true; [ -n "$arp" ] && break; sleep 0.5; done
  if [ -n "$arp" ]; then
    sleep 1
    xwd -id "$arp" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-programs-and-features.png"
  fi
  kill "$cpl" 2>/dev/null || true

  # The installed program, started from its shortcut, sends the demo queue.
  "$ROOT/scripts/demo/prepare" --dir "$msi/demo" --port "$port" --provider fastapi --interval 2 >/dev/null
  cp "$msi/demo/Ulakhan.Ini" "$msi/demo/ulakhan-demo.db" "$inst/"
  local db="$inst/ulakhan-demo.db" received_before
  received_before=$(grep -c "^SMS	" "$WORK/sim.log" || true)
  (cd "$msi" && exec wine start "$(winpath "$lnk")") >/dev/null 2>&1
  if msi_wait_window 60; then
    local sent=0
    for _ in $(seq 90); do
      [ "$(sqlite3 "$db" "SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV' AND (DURUM IS NOT 1 OR COALESCE(OPERATORSMSRESULT,'')<>'1')" 2>/dev/null)" = 0 ] &&
        [ "$(sqlite3 "$db" "SELECT count(*) FROM SMS WHERE SMSTUR='UCUS'")" -gt 0 ] && { sent=1; break; }
      sleep 1
    done
    local rows received
    rows=$(sqlite3 "$db" "SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV'")
    received=$(( $(grep -c "^SMS	" "$WORK/sim.log" || true) - received_before ))
    [ "$sent" = 1 ] && [ "$received" = "$rows" ] && pass "the installed program, started from the Start menu, sent the demo queue ($rows messages) through the simulator" \
      || fail "the installed program: $rows rows, $received received, done: $sent"
    xwd -id "$win" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-installed.png"
      msi_close_program || fail "the installed program did not close on F11 and Yes"
  else
    fail "the installed program showed no window"
  fi
  wineserver -k 2>/dev/null || true
  [ -f "$inst/Ulakhan.Ini" ] && [ -f "$inst/Ulakhan.Outbox.db" ] || fail "no settings file or journal beside the installed program"

  # A newer package replaces it in place; the program's own files keep every byte.
  IFS=. read -r a b c <<<"$(win_msi_version)"
  next="$a.$b.$((c + 1))"
  win_pack_msi "$msi/next.msi" "$next" >/dev/null
  # The FastApi demo writes no send log (it is for XML posts): one stands in for it.
  mkdir -p "$inst/Actions"
  printf '[2026-12-18 10:00:00]\r\nPOST=http://127.0.0.1\r\n' > "$inst/Actions/Sms.log"
  sums_before="$(msi_data_sums "$inst")"
  msiexec_run /i "$(winpath "$msi/next.msi")" /qn /l*v "$(winpath "$msi/upgrade.log")"
  code="$(msi_products)"
  sums_after="$(msi_data_sums "$inst")"
  if [ "$msi_rc" = 0 ] && [ "$(wc -w <<<"$code")" = 1 ] && [ "$(msi_value "$code" DisplayVersion)" = "$next" ] &&
     [ -f "$inst/ulakhan.exe" ]; then
    pass "version $next installed over $(win_msi_version) in place: one entry, now $next"
  else
    fail "the upgrade: exit $msi_rc, products ${code:-none}, version $(msi_value "$code" DisplayVersion)"
  fi
  [ -n "$sums_before" ] && [ "$sums_before" = "$sums_after" ] &&
    pass "after the upgrade Ulakhan.Ini, Ulakhan.Outbox.db, Actions\\Sms.log and the database are byte-identical" ||
    { fail "the upgrade changed the program's own files"; diff <(echo "$sums_before") <(echo "$sums_after"); }

  # The same package again: nothing changes. An older one: refused, nothing changes.
  local exe_sum
  exe_sum="$(md5sum < "$inst/ulakhan.exe")"
  msiexec_run /i "$(winpath "$msi/next.msi")" /qn
  [ "$msi_rc" = 0 ] && [ "$(msi_products)" = "$code" ] && [ "$(msi_data_sums "$inst")" = "$sums_after" ] &&
    [ "$(md5sum < "$inst/ulakhan.exe")" = "$exe_sum" ] &&
    pass "the same package run twice: exit 0, the same one entry, every file as it was" ||
    fail "the same package twice: exit $msi_rc, products $(msi_products)"
  # The same version built again (another product code): it replaces the installed one.
  win_pack_msi "$msi/rebuilt.msi" "$next" >/dev/null
  msiexec_run /i "$(winpath "$msi/rebuilt.msi")" /qn
  local rebuilt
  rebuilt="$(msi_products)"
  [ "$msi_rc" = 0 ] && [ "$(wc -w <<<"$rebuilt")" = 1 ] && [ "$rebuilt" != "$code" ] &&
    [ "$(msi_data_sums "$inst")" = "$sums_after" ] && [ -f "$inst/ulakhan.exe" ] &&
    pass "a package of the same version built again replaces the installed one: still one entry" ||
    fail "a rebuilt package of the same version: exit $msi_rc, products $rebuilt"
  code="$rebuilt"
  msiexec_run /i "$(winpath "$WIN_MSI")" /qn
  [ "$msi_rc" = $((1603 % 256)) ] && [ "$(msi_products)" = "$code" ] && [ "$(msi_value "$code" DisplayVersion)" = "$next" ] &&
    [ "$(msi_data_sums "$inst")" = "$sums_after" ] &&
    pass "an older package over a newer one is refused (1603), nothing changed" ||
    fail "an older package over a newer one: exit $msi_rc, products $(msi_products), version $(msi_value "$code" DisplayVersion)"

  # A newer package while the program runs. Windows Installer in a silent install closes the
  # program through the Restart Manager, or else puts the files in place at the next restart
  # of Windows and ends with 3010; Wine has no Restart Manager and does the latter, and its
  # wineboot -r stands in for the restart.
  later="$a.$b.$((c + 2))"
  rm -rf "$msi/later" && cp -a "$WIN_BUILD_DIR/package/Ulakhan" "$msi/later"
  printf 'ulakhan-test-%s' "$later" >> "$msi/later/ulakhan.exe"  # a build told apart by its bytes
  win_pack_msi "$msi/later.msi" "$later" "$msi/later" >/dev/null
  sed -i 's/^Tarama Otomatik Aktif=.*/Tarama Otomatik Aktif=0/' "$inst/Ulakhan.Ini"
  local old_exe new_exe
  old_exe="$(md5sum < "$inst/ulakhan.exe")"
  new_exe="$(md5sum < "$msi/later/ulakhan.exe")"
  (cd "$inst" && WINEPATH= QT_PLUGIN_PATH= exec wine ulakhan.exe) >"$msi/running.out" 2>&1 &
  local running=$!
  if msi_wait_window 60; then
    msiexec_run /i "$(winpath "$msi/later.msi")" /qn /norestart /l*v "$(winpath "$msi/inuse.log")"
    local now
    now="$(md5sum < "$inst/ulakhan.exe")"
    if [ "$msi_rc" = $((3010 % 256)) ] && [ "$now" = "$old_exe" ] && kill -0 "$running" 2>/dev/null &&
       [ -n "$(named Ulakhan 600)" ] && [ "$(msi_value "$(msi_products)" DisplayVersion)" = "$later" ]; then
      pass "a newer package while the program runs: installed as $later with exit 3010 (restart needed), the running program untouched"
    elif [ "$msi_rc" = 0 ] && [ "$now" = "$new_exe" ]; then
      pass "a newer package while the program runs: installed at once"
    else
      fail "a newer package while the program runs: exit $msi_rc, window: $(named Ulakhan 600 | head -1), version $(msi_value "$(msi_products)" DisplayVersion)"
    fi
    msi_close_program || fail "the program that ran through the install did not close on F11 and Yes"
    wineserver -k 2>/dev/null || true
    [ "$msi_rc" = $((3010 % 256)) ] && { wineboot -r >/dev/null 2>&1 || true; wineserver -k 2>/dev/null || true; }
    (cd "$inst" && WINEPATH= QT_PLUGIN_PATH= exec wine ulakhan.exe) >"$msi/after.out" 2>&1 &
    if msi_wait_window 60 && [ "$(md5sum < "$inst/ulakhan.exe")" = "$new_exe" ]; then
      pass "after the restart the new ulakhan.exe is in place and starts"
      msi_close_program || true
    else
      fail "after the restart: the new program is not in place or showed no window"
    fi
  else
    fail "the installed program showed no window before the install over it"
  fi
  wineserver -k 2>/dev/null || true

  test_msi_unwritable_folder "$inst"

  # Removal takes the program, its shortcut and its entry, and leaves the program's own files.
  sums_before="$(msi_data_sums "$inst")"
  msiexec_run /x "$(winpath "$msi/later.msi")" /qn
  if [ "$msi_rc" = 0 ] && [ -z "$(msi_products)" ] && [ ! -e "$inst/ulakhan.exe" ] && [ ! -e "$inst/Qt6Core.dll" ] &&
     [ ! -e "$inst/platforms" ] && [ ! -e "$lnk" ] && [ -n "$sums_before" ] && [ "$(msi_data_sums "$inst")" = "$sums_before" ]; then
    pass "msiexec /x removed the program, its shortcut and entry; Ulakhan.Ini, Ulakhan.Outbox.db and Actions stay, byte-identical"
  else
    fail "the removal: exit $msi_rc, products $(msi_products), left: $(ls "$inst" 2>/dev/null | tr '\n' ' ')"
  fi

  # For all users, from an administrator's prompt: Program Files; removed from there too.
  local machine="$WINEPREFIX/drive_c/Program Files/Ulakhan"
  msiexec_run /i "$(winpath "$WIN_MSI")" /qn ALLUSERS=1
  local installed=0
  [ "$msi_rc" = 0 ] && [ -f "$machine/ulakhan.exe" ] && installed=1
  msiexec_run /x "$(winpath "$WIN_MSI")" /qn
  [ "$installed" = 1 ] && [ "$msi_rc" = 0 ] && [ ! -e "$machine/ulakhan.exe" ] && [ -z "$(msi_products)" ] &&
    pass "ALLUSERS=1 installs into C:\\Program Files\\Ulakhan, and msiexec /x removes it from there" ||
    fail "the per-machine install: installed $installed, exit $msi_rc, products $(msi_products)"
}

# The installed program in a folder it cannot write (the folder mounted read-only, which binds
# root too): one box naming the folder, then the window; no box per missing key. Needs a mount
# namespace of its own, so root.
test_msi_unwritable_folder() {
  local inst="$1" shot="$OUT/ulakhan-windows-folder.png" seen=0 box="" others=""
  if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: the unwritable-folder run needs root and a mount namespace"
    return
  fi
  # Every key missing but the database (in a folder that can be written), the provider's
  # account and the switch that keeps the scan off.
  mkdir -p "$WORK/folder-db"
  cp "$inst/ulakhan-demo.db" "$WORK/folder-db/"
  printf '[Veritabani]\r\nConnectionStr=Provider=SQLite;Data Source=%s\r\n[SMS]\r\nSMS Username=demo\r\nSMS Password=demo\r\n[Guncelleme]\r\nTablolar Yaratıldı=1\r\n[Acilis]\r\nTarama Otomatik Aktif=0\r\n' \
    "$(winpath "$WORK/folder-db/ulakhan-demo.db")" > "$WORK/folder.ini"
  cp "$inst/Ulakhan.Ini" "$WORK/kept.ini"
  cp "$WORK/folder.ini" "$inst/Ulakhan.Ini"
  wineserver -k 2>/dev/null || true
  # The wineserver starts inside the namespace, so it and the program see the same mount.
  unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && cd "$1" && WINEPATH= QT_PLUGIN_PATH= exec wine ulakhan.exe' \
    sh "$inst" >"$WORK/folder.out" 2>&1 &
  local pid=$!
  for _ in $(seq 120); do box=$(boxes | head -1); [ -n "$box" ] && break; sleep 0.5; done
  if [ -n "$box" ]; then
    sleep 3  # any box per key would be queued behind it by now
    seen=$(boxes | wc -l)
    xwd -id "$box" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$shot"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
    msi_wait_window 30 || true
    sleep 3
    others=$(boxes | head -1)
  fi
  if [ "$seen" = 1 ] && [ -n "$win" ] && [ -z "$others" ] && cmp -s "$inst/Ulakhan.Ini" "$WORK/folder.ini"; then
    pass "a read-only program folder: one box naming it (ulakhan-windows-folder.png), then the window; no box per missing key, the settings file untouched"
  else
    fail "a read-only program folder: $seen box(es) at first, window: ${win:-none}, a box after: ${others:-none}"
    tail -5 "$WORK/folder.out"
  fi
  kill "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cp "$WORK/kept.ini" "$inst/Ulakhan.Ini"
}
