# Stages: the program from dist/ulakhan-windows-x64.zip, unpacked into a folder of its own,
# under Wine on the virtual screen.

# It starts, writes its settings file, opens a seeded SQLite hotel database, sends the queue
# and the automatic job's reminders through the simulator, stores the delivery states, and
# F11 and Yes close it. A screenshot of the main window goes to $OUT.
test_program_from_zip() {
  "$ROOT/scripts/demo/prepare" --dir "$WORK/demo" --port "$port" --provider fastapi --interval 2
  (cd "$WORK" && unzip -q "$WIN_ZIP")
  app="$WORK/Ulakhan"
  cp "$WORK/demo/Ulakhan.Ini" "$WORK/demo/ulakhan-demo.db" "$app/"
  db="$app/ulakhan-demo.db"
  sql() { sqlite3 -batch -noheader "$db" "$@"; }
  # A key read at start, with a Turkish letter in its name, left out: the program writes it back
  # with its default beside ulakhan.exe, and the other Turkish keys keep their bytes.
  sed -i '/^SMS Table g.*nderildidurumu/d' "$app/Ulakhan.Ini"
  ini_lines_before=$(wc -l < "$app/Ulakhan.Ini")
  queued=$(sql "SELECT count(*) FROM SMS WHERE DURUM=0")

  if start_program; then
    pass "ulakhan.exe from the zip shows its main window under Wine"
    done_query="SELECT (SELECT count(*) FROM SMS WHERE SMSTUR='UCUS') > 0
      AND (SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV'
           AND (DURUM IS NOT 1 OR COALESCE(OPERATORSMSRESULT,'')<>'1'))=0"
    sent=0
    for _ in $(seq 90); do
      [ "$(sql "$done_query" 2>/dev/null)" = 1 ] && { sent=1; break; }
      sleep 1
    done
    rows=$(sql "SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV'")
    reminders=$(sql "SELECT count(*) FROM SMS WHERE SMSTUR='UCUS'")
    received=$(grep -c "^SMS	" "$WORK/sim.log" || true)
    if [ "$sent" = 1 ] && [ "$received" = "$rows" ] && [ "$rows" = $((queued + reminders)) ]; then
      pass "sent $rows messages ($reminders flight reminders) through the simulator; delivery states stored"
    else
      fail "sending: $rows rows, $received received by the simulator, queue done: $sent"
      sql "SELECT ID,TEL,DURUM,SONUC,OPERATORSMSID,OPERATORSMSRESULT FROM SMS" || true
      tail -20 "$WORK/sim.out" || true
    fi
    logged=$(sql "SELECT count(*) FROM LOG WHERE ISLEM='SMSGONDER'")
    [ "$logged" = "$rows" ] && pass "one LOG row per sent message" || fail "LOG holds $logged rows for $rows messages"
    if [ "$(wc -l < "$app/Ulakhan.Ini")" -gt "$ini_lines_before" ] &&
       grep -q "^SMS Table gönderildidurumu (int) Field Name=DURUM" "$app/Ulakhan.Ini" &&
       grep -q "^Veritabanı Kontral Aralığı (Sn)=2" "$app/Ulakhan.Ini"; then
      pass "the settings file beside ulakhan.exe got the missing keys with their defaults"
    else
      fail "the settings file was not written beside ulakhan.exe"
    fi

    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key F5
    sleep 1
    xwd -id "$win" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-windows.png"
    echo "wrote $OUT/ulakhan-windows.png"

    # Print Screen: Wine keeps hot keys inside its own session, so a Wine program (Notepad)
    # covers the window and has the keyboard when the key is pressed.
    (cd "$WORK" && exec wine notepad) >/dev/null 2>&1 &
    np=""
    for _ in $(seq 60); do
      np=$(xdotool search --onlyvisible --name 'Notepad' 2>/dev/null | head -1) || true
      [ -n "$np" ] && break
      sleep 0.5
    done
    if [ -n "$np" ]; then
      xdotool windowraise "$np" windowfocus --sync "$np" 2>/dev/null || true
      sleep 1
      if above "$np" "$win"; then
        xdotool key Print
        sleep 2
        above "$win" "$np" && pass "Print Screen brought the window to the front from behind Notepad"                          || fail "Print Screen left the window behind Notepad"
      else
        fail "Notepad did not cover the window"
      fi
    else
      fail "Wine's Notepad did not start"
    fi

    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key F11
    box=""
    for _ in $(seq 50); do box=$(boxes | head -1); [ -n "$box" ] && break; sleep 0.2; done
    if [ -n "$box" ]; then
      xwd -id "$box" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-windows-close.png"
      xdotool windowfocus --sync "$box" 2>/dev/null || true
      xdotool key Return  # Yes is the box's default button
      if ends_within "$app_pid" 20; then
        wait "$app_pid" && rc=0 || rc=$?
        [ "$rc" = 0 ] && pass "F11 asked to close, Yes ended the program (exit code 0)" \
                      || fail "the program ended with exit code $rc"
      else
        fail "Yes to the close question did not end the program"
      fi
    else
      fail "F11 showed no close question"
    fi
  else
    fail "ulakhan.exe showed no main window"
    cat "$WORK/app.out"
  fi
  wineserver -k 2>/dev/null || true
}

# The same program with a SQL Server connection string (SQLOLEDB) that nothing answers: it
# reports the failed connection in a box and keeps running. Runs after test_program_from_zip,
# in its folder.
test_sqlserver_unreachable() {
  sed -i 's/^ConnectionStr=.*/ConnectionStr=Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=OTEL;User ID=sa;Password=Gizli-1;Connect Timeout=3/' \
    "$app/Ulakhan.Ini"
  sed -i 's/^Tarama Otomatik Aktif=.*/Tarama Otomatik Aktif=0/' "$app/Ulakhan.Ini"
  (cd "$app" && WINEPATH= QT_PLUGIN_PATH= exec wine ulakhan.exe) >"$WORK/app2.out" 2>&1 &
  app_pid=$!
  win=""
  box=""
  for _ in $(seq 120); do
    box=$(boxes | head -1)
    [ -n "$box" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.5
  done
  if [ -n "$box" ]; then
    xwd -id "$box" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-windows-sqlserver.png"
    pass "a SQLOLEDB string with no server behind it ends in an error box, not a crash (see ulakhan-windows-sqlserver.png)"
  else
    fail "no error box for an unreachable SQL Server"
  fi
  wineserver -k 2>/dev/null || true
}
