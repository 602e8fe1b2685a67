# Stage: Turkish Windows. Wine runs in the Turkish locale (wine_locale tr: tr-TR formats, ANSI
# code page 1254) and the virtual screen has a Turkish Q keyboard. Runs after
# test_program_from_zip tr, whose folder ($app) and demo database it reads.
#   - a settings file as a Turkish Windows saves it (code page 1254, CRLF), with a database
#     file whose name has Turkish letters: read, and written back byte for byte, the keys the
#     program adds in the file's own code page;
#   - the list's filter row typed on a Turkish keyboard: I/ı and İ/i are one letter, and case
#     does not count;
#   - the report CSV as Excel in Turkish reads it;
#   - Turkish text given on the command line, in the English and the Turkish locale.

# Turkish letters in both cases, and € (code page 1254 has it at 0x80).
TR_TEXT='Sayın Şükrü Bey: İyi yolculuklar, ığüşöç ĞÜŞİÖÇ €'

test_turkish() {
  wine_locale tr || { fail "[tr] no Turkish locale for Wine"; return; }
  turkish_settings_and_filter
  turkish_report_csv
  turkish_command_line
}

# Bytes of a text in code page 1254.
cp1254() { printf '%s' "$1" | iconv -f UTF-8 -t CP1254; }

turkish_settings_and_filter() {
  local dir="$WORK/tr-ini" ini before dbname="Otel İzmir Şubesi.db"
  rm -rf "$dir"; mkdir -p "$dir"
  (cd "$dir" && unzip -q "$WIN_ZIP")
  local folder="$dir/Ulakhan"
  ini="$folder/Ulakhan.Ini"
  before="$WORK/tr-ini.before"
  cp "$WORK/demo/ulakhan-demo.db" "$folder/$dbname"
  # The queue holds only rows for the filter; nothing is sent (scanning starts stopped) and
  # the job adds nothing.
  sqlite3 "$folder/$dbname" "DELETE FROM SMS; UPDATE DTSMSJOBS SET AKTIF=0;
    INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES
      ('5550000001', 'RESEPSİYON KAPALI', 0), ('5550000002', 'İzmir şubemiz açıldı', 0),
      ('5550000003', 'Istakoz menüsü', 0), ('5550000004', 'Hoş geldiniz', 0),
      ('5550000005', 'SAYIN MİSAFİRİMİZ', 0), ('5550000006', 'Çıkış saatiniz 12:00', 0);"
  # As Notepad on a Turkish Windows saves it ("ANSI"): code page 1254, CRLF. Two keys with
  # Turkish letters are missing: one read at start, one the program itself sets.
  sed -e "s|^ConnectionStr=.*|ConnectionStr=Provider=SQLite;Data Source=$dbname|" \
      -e 's/^Tarama Otomatik Aktif=.*/Tarama Otomatik Aktif=0/' \
      -e '/^SMS Table g.*nderildidurumu/d' -e '/^Tablolar Yarat/d' -e 's/$/\r/' \
      "$WORK/demo/Ulakhan.Ini" | iconv -f UTF-8 -t CP1254 > "$ini"
  cp "$ini" "$before"

  # Wine reads the keyboard layout when a program starts.
  setxkbmap tr 2>/dev/null || { fail "[tr] setxkbmap tr failed"; return; }
  local app_saved="$app"
  app="$folder"
  if start_program; then
    turkish_filter
    close_program || fail "[tr] the program did not end after F11 and Yes"
  else
    fail "[tr] ulakhan.exe with a code page 1254 settings file showed no main window"
    cat "$WORK/app.out"
  fi
  wineserver -k 2>/dev/null || true
  setxkbmap us 2>/dev/null || true
  app="$app_saved"

  # Every line of the file as it was keeps its bytes; what the program added holds the two
  # keys taken out, and every added line (those two and any key the demo's file lacks) is in
  # code page 1254 with CRLF: a line with Turkish letters there is no valid UTF-8.
  local added others line bad=0
  added="$(LC_ALL=C diff "$before" "$ini" | LC_ALL=C sed -n 's/^> //p')" || true
  others="$(LC_ALL=C diff "$before" "$ini" | LC_ALL=C grep -v '^> ' | LC_ALL=C grep -cv '^[0-9]*a[0-9,]*$')" || true
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    [ "${line: -1}" = $'\r' ] || bad=1
    if LC_ALL=C grep -q '[^ -~]' <<<"${line%$'\r'}" && iconv -f UTF-8 -t UTF-8 <<<"$line" >/dev/null 2>&1; then bad=1; fi
  done <<<"$added"
  local want_flag want_key
  want_flag="$(cp1254 'Tablolar Yaratıldı=1')"$'\r'
  want_key="$(cp1254 'SMS Table gönderildidurumu (int) Field Name=DURUM')"$'\r'
  if [ "$others" = 0 ] && [ "$bad" = 0 ] && LC_ALL=C grep -qxF "$want_flag" <<<"$added" && LC_ALL=C grep -qxF "$want_key" <<<"$added"; then
    pass "[tr] a code page 1254 settings file is read (database \"$dbname\") and written back byte for byte; the missing keys were added in code page 1254 with CRLF ($(LC_ALL=C grep -c . <<<"$added") lines)"
  else
    fail "[tr] the code page 1254 settings file was not kept as it was (lines changed: $others); added:"
    printf '%s\n' "$added" | iconv -f CP1254 -t UTF-8 2>/dev/null | cat -A | head -10 || true
    LC_ALL=C diff "$before" "$ini" | head -10 | cat -A || true
  fi
}

# Types into the message column's filter on the Turkish keyboard (small letters with ı and i:
# of xdotool's keys Wine takes neither Shift nor ç and ş reliably); each filter must leave exactly the one row it names,
# which Delete (and Yes) then removes from the database. A second Delete must find no row
# left: had the filter left two rows, it would remove the other one too. The places clicked
# are those of the ribbon tab, its switch and the filter box in the harness's fonts.
turkish_filter() {
  local ok=1 db="$app/Otel İzmir Şubesi.db"
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key F5 || true
  sleep 1
  xdotool mousemove --window "$win" 113 9 click 1 || true   # the tab "Tanımlamalar"
  sleep 0.5
  xdotool mousemove --window "$win" 364 57 click 1 || true  # "Listede Filitreleme Aktif"
  sleep 0.5
  local typed gone
  while IFS='|' read -r typed gone; do
    xdotool mousemove --window "$win" 390 188 click 1 || true  # the message column's filter
    xdotool key ctrl+a BackSpace || true
    xdotool type --delay 60 "$typed" || true
    sleep 0.8
    if [ "$typed" = "ıstakoz" ]; then
      xwd -id "$win" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-windows-filter-tr.png" || true
    fi
    local box="" n
    for n in 1 2; do
      # Into the list (below its rows), to its first row, and delete it.
      xdotool mousemove --window "$win" 450 420 click 1 key ctrl+Home Delete || true
      box=""
      for _ in $(seq 15); do box=$(boxes | head -1); [ -n "$box" ] && break; sleep 0.2; done
      if [ "$n" = 1 ]; then
        [ -n "$box" ] || { ok=0; echo "filter '$typed' left no row to delete"; break; }
        press_box "$box" || { ok=0; echo "the question for '$typed' took no answer"; }
        sleep 0.5
      elif [ -n "$box" ]; then
        ok=0; echo "filter '$typed' left more than one row (or a box came): see ulakhan-windows-filter-box-tr.png"
        xwd -id "$box" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/ulakhan-windows-filter-box-tr.png" || true
        xdotool windowfocus --sync "$box" 2>/dev/null || true
        xdotool key Escape || true
      fi
    done
    [ "$(sqlite3 "$db" "SELECT count(*) FROM SMS WHERE TEL='$gone'")" = 0 ] || { ok=0; echo "filter '$typed' did not leave row $gone"; }
  done <<'CASES'
kapalı|5550000001
izmir|5550000002
ıstakoz|5550000003
misafir|5550000005
CASES
  local left
  left="$(sqlite3 "$db" "SELECT group_concat(MESAJ) FROM SMS")" || true
  if [ "$ok" = 1 ] && [ "$left" = "Hoş geldiniz,Çıkış saatiniz 12:00" ]; then
    pass "[tr] the list's filter typed on a Turkish keyboard: kapalı finds \"RESEPSİYON KAPALI\", izmir \"İzmir\", ıstakoz \"Istakoz\", misafir \"SAYIN MİSAFİRİMİZ\" (each row alone)"
  else
    fail "[tr] the list's filter with Turkish I's: left in the queue: $left"
  fi
}

# The report CSV as Excel in Turkish opens it: the list separator of a Turkish Windows
# between the fields, a byte-order mark (else Excel reads the bytes as code page 1254), dates
# in the Turkish short date order, whole numbers only (Turkish Excel takes "1.234" for 1234
# and "1,5" for one and a half; the durations are whole seconds, empty where none was timed),
# and no field that Excel would run as a formula.
turkish_report_csv() {
  local csv="$WORK/rapor-tr.csv" db="$app/ulakhan-demo.db" sep short
  # Kinds a hotel system could write: one Excel would take for a formula.
  sqlite3 "$db" "INSERT INTO SMS (TEL, MESAJ, DURUM, SMSTUR, KULLANICI) VALUES
    ('5550000009', 'x', 1, '=1+2', 'ARSIV'), ('5550000010', 'y', 1, '@SUM(A1)', 'ARSIV'),
    ('5550000011', 'z', 1, '-2+3', 'ARSIV');"
  (cd "$app" && WINEPATH= QT_PLUGIN_PATH= lwine ulakhan.exe --report --from "$(date -d '-7 days' +%d.%m.%Y)") \
    > "$csv" 2>"$WORK/rapor-tr.err" || true
  sep="$(intl_value sList)" short="$(intl_value sShortDate)"
  local problems="" body="$WORK/rapor-tr.body"
  [ "$(head -c 3 "$csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || problems+=" no byte-order mark;"
  tail -c +4 "$csv" > "$body"
  [ -s "$body" ] && [ "$(LC_ALL=C grep -c -v $'\r$' "$body")" = 0 ] || problems+=" not CRLF throughout;"
  [ "$sep" = ";" ] || problems+=" the Turkish list separator is '$sep', not ';';"
  [[ "$short" == @(d|dd).@(M|MM).yyyy ]] || problems+=" the Turkish short date is '$short', not day.month.year;"
  # Fields split as Excel splits them (quotes hold separators and doubled quotes); every line
  # has the header's count.
  local lines
  lines="$(tr -d '\r' < "$body" | LC_ALL=C awk '
    function fields(line, f,   n, i, c, q, cur) {
      n = 0; cur = ""; q = 0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (q) {
          if (c == "\"") { if (substr(line, i + 1, 1) == "\"") { cur = cur c; i++ } else q = 0 }
          else cur = cur c
        } else if (c == "\"") q = 1
        else if (c == ";") { f[++n] = cur; cur = "" }
        else cur = cur c
      }
      f[++n] = cur
      return n
    }
    {
      n = fields($0, f)
      if (n != 18) printf " line %d has %d fields;", NR, n
      if (NR == 1) next
      if (f[1] == "Gün" && f[2] !~ /^[0-3][0-9]\.[01][0-9]\.[0-9][0-9][0-9][0-9]$/) printf " day %s;", f[2]
      # The counts, then the four durations in whole seconds, empty where nothing was timed.
      for (i = 5; i <= 14 && i <= n; i++) if (f[i] !~ /^[0-9]+$/) printf " number %s;", f[i]
      for (i = 15; i <= n; i++) if (f[i] !~ /^[0-9]*$/) printf " seconds %s;", f[i]
      for (i = 1; i <= n; i++) if (f[i] ~ /^[=+@\t-]/) printf " formula %s;", f[i]
    }')"
  problems+="$lines"
  grep -q "^Tür;;'=1+2;" "$csv" && grep -q "^Tür;;'@SUM(A1);" "$csv" && grep -q "^Tür;;'-2+3;" "$csv" ||
    problems+=" the formula-looking kinds are not written as text;"
  tail -c +4 "$csv" | head -1 | grep -q "^Satır;Tarih;Tür;Sağlayıcı;Kuyruğa alınan;" || problems+=" header not UTF-8;"
  if [ -z "$problems" ] && [ -s "$csv" ]; then
    pass "[tr] the report CSV opens as Excel in Turkish reads it: byte-order mark, '$sep' (the Turkish list separator), $short dates, whole numbers, formula-looking kinds as text"
  else
    fail "[tr] the report CSV:$problems"
    head -5 "$csv" | cat -A || true
    cat "$WORK/rapor-tr.err" || true
  fi
}

# --send-test with Turkish text: the message reaches the provider whole in either locale
# (the English one has no Turkish ANSI code page).
turkish_command_line() {
  local locale got
  for locale in en tr; do
    wine_locale "$locale"
    : > "$WORK/sim.log"
    (cd "$app" && WINEPATH= QT_PLUGIN_PATH= lwine ulakhan.exe --send-test 5321112233 "$TR_TEXT") \
      > "$WORK/send-test-$locale.out" 2>&1 || true
    got="$(grep '^SMS' "$WORK/sim.log" | cut -f5 | head -1)" || true
    if [ "$got" = "$TR_TEXT" ]; then
      pass "[$locale] --send-test with Turkish text on the command line: the provider got it whole"
    else
      fail "[$locale] --send-test: the provider got '$got'"
      cat "$WORK/send-test-$locale.out"
    fi
  done
  wine_locale tr
}
