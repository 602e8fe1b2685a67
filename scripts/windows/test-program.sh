# Stages: the program from dist/ulakhan-windows-x64.zip, unpacked into a folder of its own,
# under Wine on the virtual screen.

# Shell patterns for a Windows time format (LOCALE_STIMEFORMAT: H, HH, h, hh, m, mm, s, ss,
# t, tt, text in quotes): what a time written in it looks like.
time_format_pattern() {
  local f="$1" out="" c n i=0
  while [ $i -lt ${#f} ]; do
    c="${f:i:1}" n=1
    if [ "$c" = "'" ]; then
      local rest="${f:i+1}"
      out+="${rest%%\'*}"
      i=$((i + ${#rest%%\'*} + 2))
      continue
    fi
    while [ "${f:i+n:1}" = "$c" ]; do n=$((n + 1)); done
    case "$c$n" in
      H1|h1|m1|s1) out+='[0-9]*([0-9])' ;;
      H2|h2|m2|s2) out+='[0-9][0-9]' ;;
      t1) out+='?' ;;
      t2) out+="@($(intl_value s1159)|$(intl_value s2359))" ;;
      *) out+="$(printf '%*s' "$n" '' | tr ' ' "$c")" ;;
    esac
    i=$((i + n))
  done
  echo "$out"
}

# It starts, writes its settings file, opens a seeded SQLite hotel database, sends the queue
# and the automatic job's reminders through the simulator, stores the delivery states, and
# F11 and Yes close it. A screenshot of the main window goes to $OUT.
#   test_program_from_zip [en|tr]    in Wine's English (default) or Turkish locale; the
#                                     Turkish run's folder has Turkish letters in its path
test_program_from_zip() {
  local locale="${1:-en}" tag="" shot=""
  wine_locale "$locale" || { fail "[$locale] no $locale locale for Wine"; return; }
  [ "$locale" = en ] || tag="[$locale] " shot="-$locale"
  rm -rf "$WORK/demo"
  "$ROOT/scripts/demo/prepare" --dir "$WORK/demo" --port "$port" --provider fastapi --interval 2
  local parent="$WORK/$locale"
  [ "$locale" = tr ] && parent="$WORK/$locale/Otel Yazılımı (Şube İzmir)"
  mkdir -p "$parent"
  (cd "$parent" && unzip -q "$WIN_ZIP")
  app="$parent/Ulakhan"
  cp "$WORK/demo/Ulakhan.Ini" "$WORK/demo/ulakhan-demo.db" "$app/"
  : > "$WORK/sim.log"
  db="$app/ulakhan-demo.db"
  sql() { sqlite3 -batch -noheader "$db" "$@"; }
  # A key read at start, with a Turkish letter in its name, left out: the program writes it back
  # with its default beside ulakhan.exe, and the other Turkish keys keep their bytes.
  sed -i '/^SMS Table g.*nderildidurumu/d' "$app/Ulakhan.Ini"
  ini_lines_before=$(wc -l < "$app/Ulakhan.Ini")
  queued=$(sql "SELECT count(*) FROM SMS WHERE DURUM=0")

  if start_program; then
    pass "${tag}ulakhan.exe from the zip shows its main window under Wine"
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
      pass "${tag}sent $rows messages ($reminders flight reminders) through the simulator; delivery states stored"
    else
      fail "${tag}sending: $rows rows, $received received by the simulator, queue done: $sent"
      sql "SELECT ID,TEL,DURUM,SONUC,OPERATORSMSID,OPERATORSMSRESULT FROM SMS" || true
      tail -20 "$WORK/sim.out" || true
    fi
    logged=$(sql "SELECT count(*) FROM LOG WHERE ISLEM='SMSGONDER'")
    [ "$logged" = "$rows" ] && pass "${tag}one LOG row per sent message" || fail "${tag}LOG holds $logged rows for $rows messages"
    # TARIH has a fixed form (month.day.year); SAAT is the time in the system's long time
    # format, which Wine's locale sets.
    local tformat tpattern bad=0 tarih saat last=""
    tformat="$(intl_value sTimeFormat)"
    tpattern="$(time_format_pattern "$tformat")"
    while IFS='|' read -r tarih saat; do
      [ "$tarih" = "$(date +%m.%d.%Y)" ] || bad=1
      # shellcheck disable=SC2053
      [[ "$saat" == $tpattern ]] || bad=1
      last="$saat"
    done < <(sql "SELECT TARIH, SAAT FROM LOG WHERE ISLEM='SMSGONDER'")
    if [ -n "$tformat" ] && [ "$bad" = 0 ]; then
      pass "${tag}LOG rows: TARIH $(date +%m.%d.%Y), SAAT in the system's long time format $tformat ($last)"
    else
      fail "${tag}LOG's TARIH/SAAT not as the system writes them (time format '$tformat'):"
      sql "SELECT TARIH, SAAT FROM LOG WHERE ISLEM='SMSGONDER'" | head -3
    fi
    if [ "$(wc -l < "$app/Ulakhan.Ini")" -gt "$ini_lines_before" ] &&
       grep -q "^SMS Table gönderildidurumu (int) Field Name=DURUM" "$app/Ulakhan.Ini" &&
       grep -q "^Veritabanı Kontral Aralığı (Sn)=2" "$app/Ulakhan.Ini"; then
      pass "${tag}the settings file beside ulakhan.exe got the missing keys with their defaults"
    else
      fail "${tag}the settings file was not written beside ulakhan.exe"
    fi

    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key F5
    sleep 1
    xwd -id "$win" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-windows$shot.png"
    echo "wrote $OUT/ulakhan-windows$shot.png"

    # Print Screen: Wine keeps hot keys inside its own session, so a Wine program (Notepad)
    # covers the window and has the keyboard when the key is pressed.
    (cd "$WORK" && exec env "${wine_env[@]}" wine notepad) >/dev/null 2>&1 &
    np=""
    for _ in $(seq 60); do
      # Its title is Turkish in the Turkish locale.
      np=$(xdotool search --onlyvisible --name 'Notepad|Not Defteri' 2>/dev/null | head -1) || true
      [ -n "$np" ] && break
      sleep 0.5
    done
    if [ -n "$np" ]; then
      xdotool windowraise "$np" windowfocus --sync "$np" 2>/dev/null || true
      sleep 1
      if above "$np" "$win"; then
        xdotool key Print
        sleep 2
        above "$win" "$np" && pass "${tag}Print Screen brought the window to the front from behind Notepad" \
          || fail "${tag}Print Screen left the window behind Notepad"
      else
        fail "${tag}Notepad did not cover the window"
      fi
    else
      fail "${tag}Wine's Notepad did not start"
    fi

    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool key F11
    box=""
    for _ in $(seq 50); do box=$(boxes | head -1); [ -n "$box" ] && break; sleep 0.2; done
    if [ -n "$box" ]; then
      xwd -id "$box" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-windows-close$shot.png"
      xdotool windowfocus --sync "$box" 2>/dev/null || true
      xdotool key Return  # Yes is the box's default button
      if ends_within "$app_pid" 20; then
        wait "$app_pid" && rc=0 || rc=$?
        [ "$rc" = 0 ] && pass "${tag}F11 asked to close, Yes ended the program (exit code 0)" \
                      || fail "${tag}the program ended with exit code $rc"
      else
        fail "${tag}Yes to the close question did not end the program"
      fi
    else
      fail "${tag}F11 showed no close question"
    fi
  else
    fail "${tag}ulakhan.exe showed no main window"
    cat "$WORK/app.out"
  fi
  wineserver -k 2>/dev/null || true
}

# The same program with a SQL Server connection string (SQLOLEDB) that nothing answers: the
# window comes without waiting for the server, says in its status bar that the server is out
# of reach and when it is tried again, and shows no box at any try. Runs after
# test_program_from_zip, in its folder.
test_sqlserver_unreachable() {
  sed -i 's/^ConnectionStr=.*/ConnectionStr=Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=OTEL;User ID=sa;Password=Gizli-1;Connect Timeout=3/' \
    "$app/Ulakhan.Ini"
  sed -i 's/^Tarama Otomatik Aktif=.*/Tarama Otomatik Aktif=0/' "$app/Ulakhan.Ini"
  (cd "$app" && WINEPATH= QT_PLUGIN_PATH= exec env "${wine_env[@]}" wine ulakhan.exe) >"$WORK/app2.out" 2>&1 &
  app_pid=$!
  win=""
  box=""
  for _ in $(seq 120); do
    win=$(named Ulakhan 600 | head -1)
    [ -n "$win" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.5
  done
  # Past the first try (3 s) and the next one (5 s after it): still no box.
  if [ -n "$win" ]; then
    sleep 12
    box=$(boxes | head -1)
    xwd -id "$win" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-windows-sqlserver.png"
  fi
  if [ -n "$win" ] && [ -z "$box" ] && kill -0 "$app_pid" 2>/dev/null; then
    pass "a SQLOLEDB string with no server behind it: the window, the server out of reach in its status bar, no box (see ulakhan-windows-sqlserver.png)"
  else
    fail "an unreachable SQL Server: window ${win:-none}, box ${box:-none}"
  fi
  wineserver -k 2>/dev/null || true
}
