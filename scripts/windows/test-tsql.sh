# Stage: the Windows program's database path on a T-SQL engine. Wine's odbc32 hands its calls
# to this machine's unixODBC, so FreeTDS stands in for Microsoft's driver: an odbcinst.ini of
# the test's own (ODBCSYSINI) registers it under the name a hotel PC has,
# "ODBC Driver 18 for SQL Server", and the program, which takes that name first, talks to a
# throwaway Babelfish cluster (scripts/tsql-engine) as to the hotel's SQL Server, with the
# hotel's connection string and Wine's Turkish locale:
#   1. an empty database: the program's first start makes its tables and views;
#   2. a queue with Turkish text (and letters outside code page 1254) and a job whose own
#      statement carries Turkish text: the job runs, the queue goes to the simulator (Turkcell
#      Fast SMS) whole, each row is marked and gets its LOG row, the delivery states come back,
#      one of them Turkish ("-3 Mesaj bulunamadı"), all read back over TDS with isql;
#   3. Data Source=HOST,PORT with FreeTDS under its own name, which the program gives host and
#      port apart.
# What cannot run here: Data Source=HOST,PORT through a driver under a Microsoft name. The
# program hands such a driver "Server=HOST,PORT", as Microsoft's drivers want it; FreeTDS 1.3
# then logs in with the server name "HOST\0PORT" (the comma made a NUL, the port kept), and
# Babelfish refuses that login ("invalid UTF16 byte sequence - code point 0 not supported").
# So step 2 names the host only (a default instance), and the stand-in learns the port from
# FreeTDS's TDSPORT, since FreeTDS, unlike Microsoft's drivers, has no default port. The stage
# prints one NOTE line with what that combination does now.
test_tsql() {
  local why rc=0
  why="$("$ROOT/scripts/tsql-engine" available 2>&1)" || rc=$?
  if [ "$rc" = 3 ]; then
    echo "SKIPPED: the Windows program on the T-SQL engine: ${why##*$'\n'}"
    return
  elif [ "$rc" != 0 ]; then
    fail "[tsql] the T-SQL engine is not to be had: $why"
    return
  fi
  # The server runs as a user of its own, who cannot reach $WORK.
  TSQL_DIR="$(mktemp -u /tmp/ulakhan-wtsql.XXXXXX)"
  cleanup_hooks+=('"$ROOT/scripts/tsql-engine" stop --dir "$TSQL_DIR" >/dev/null 2>&1')
  if ! "$ROOT/scripts/tsql-engine" start --dir "$TSQL_DIR" >"$WORK/tsql-start.log" 2>&1; then
    fail "[tsql] the T-SQL engine did not start"
    tail -20 "$WORK/tsql-start.log"
    return
  fi
  # shellcheck disable=SC1091
  source "$TSQL_DIR/env"
  wine_locale tr || { fail "[tsql] no Turkish locale for Wine"; return; }
  if tsql_run_program; then tsql_host_port; fi
  "$ROOT/scripts/tsql-engine" stop --dir "$TSQL_DIR" >/dev/null 2>&1 || true
}

# T-SQL over TDS from Linux (FreeTDS by path, UTF-8 out). Prints the rows, fields split by "|".
tsql_admin() {
  echo "Driver=$ULAKHAN_TSQL_ODBC_DRIVER;Server=$ULAKHAN_TSQL_HOST;Port=$ULAKHAN_TSQL_PORT;Database=${1:-$ULAKHAN_TSQL_DATABASE};UID=$ULAKHAN_TSQL_LOGIN;PWD=$ULAKHAN_TSQL_PASSWORD;TDS_Version=7.4;ClientCharset=UTF-8"
}
tq() {
  local db="$1"; shift
  printf '%s\n' "$@" | isql -b -x0x7c -k "$(tsql_admin "$db")" 2>&1 | sed '/^SQLRowCount/d' || true
}
# One value.
tv() { tq "$1" "SET NOCOUNT ON SELECT $2" | tail -1; }

# The environment of Wine's programs for the stand-in driver; $1: the odbcinst.ini's text.
tsql_odbc() {
  mkdir -p "$WORK/odbc"
  printf '%s\n' "$1" > "$WORK/odbc/odbcinst.ini"
  : > "$WORK/odbc/odbc.ini"
  wine_locale tr
  wine_env+=(ODBCSYSINI="$WORK/odbc" ODBCINSTINI=odbcinst.ini ODBCINI="$WORK/odbc/odbc.ini")
}

# Waits up to $2 seconds for the value of $1 (an SQL expression on OTELW) to be 1.
tsql_until() {
  for _ in $(seq "$2"); do [ "$(tv OTELW "$1")" = 1 ] && return 0; sleep 1; done
  return 1
}

# Starts ulakhan.exe in $app, waits for $1, then F11 and Yes. Fails with $2 when $1 never holds.
tsql_window() {
  local until="$1" what="$2" ok=0
  if start_program; then
    tsql_until "$until" 90 && ok=1
    close_program || true
  fi
  wineserver -k 2>/dev/null || true
  [ "$ok" = 1 ] || { fail "[tsql] $what"; tail -20 "$WORK/app.out" || true; }
  [ "$ok" = 1 ]
}

tsql_run_program() {
  local dir="$WORK/tsql-app" conn
  tq "$ULAKHAN_TSQL_DATABASE" "CREATE DATABASE OTELW" >/dev/null
  # The hotel's own tables: the LOG the send pass writes, and the guests the job reads (RES and
  # MISAFIR also let the program make its views).
  tq OTELW \
    "CREATE TABLE LOG (TARIH nvarchar(10), SAAT nvarchar(20), [TABLE] nvarchar(10), [USER] nvarchar(10), ISLEM nvarchar(20), KAYITNO nvarchar(20), DEGISIKLIK nvarchar(20))" \
    "CREATE TABLE MISAFIR (MID int, ADI nvarchar(50), SOYAD nvarchar(50), TEL2 nvarchar(20), HATIRLATILDI int)" \
    "CREATE TABLE RES (KNO int, MID1 int, DURUM nvarchar(1), GUCUSK nvarchar(10), GUCUSSAAT datetime, GUCUSTARIH datetime, SMSGONDERILDI int, MADI1 nvarchar(50))" \
    "INSERT INTO MISAFIR VALUES (1, N'Ayşe', N'Yılmaz', '5321110001', 0), (2, N'İsmail', N'Çağlar', '5321110002', 0)" \
    >"$WORK/tsql-seed.log"

  rm -rf "$WORK/tsql-demo" "$dir"; mkdir -p "$dir"
  "$ROOT/scripts/demo/prepare" --dir "$WORK/tsql-demo" --port "$port" --provider turkcell --interval 2
  (cd "$dir" && unzip -q "$WIN_ZIP")
  app="$dir/Ulakhan"
  conn="Provider=SQLOLEDB.1;Data Source=$ULAKHAN_TSQL_HOST;Initial Catalog=OTELW;User ID=$ULAKHAN_TSQL_LOGIN;Password=$ULAKHAN_TSQL_PASSWORD"
  sed -e "s|^ConnectionStr=.*|ConnectionStr=$conn|" -e 's/^Tablolar Yaratıldı=.*/Tablolar Yaratıldı=0/' \
    "$WORK/tsql-demo/Ulakhan.Ini" > "$app/Ulakhan.Ini"
  tsql_odbc "[ODBC Driver 18 for SQL Server]
Description = FreeTDS standing in for Microsoft's driver
Driver = $ULAKHAN_TSQL_ODBC_DRIVER"
  wine_env+=(TDSPORT="$ULAKHAN_TSQL_PORT")

  # 1. The first start on an empty database.
  local made="CASE WHEN OBJECT_ID('SMS') IS NOT NULL AND OBJECT_ID('DTSMSJOBS') IS NOT NULL AND OBJECT_ID('ZRT_RES_SMS') IS NOT NULL AND OBJECT_ID('ZRT_SMS_RAPOR') IS NOT NULL THEN 1 ELSE 0 END"
  tsql_window "$made" "the first start made no tables and views (SMS, DTSMSJOBS, ZRT_RES_SMS, ZRT_SMS_RAPOR)" || return
  if grep -q '^Tablolar Yaratıldı=1' "$app/Ulakhan.Ini"; then
    pass "[tsql] ulakhan.exe (FreeTDS as \"ODBC Driver 18 for SQL Server\", Provider=SQLOLEDB.1) made SMS, DTSMSJOBS, ZRT_RES_SMS and ZRT_SMS_RAPOR in an empty database; Tablolar Yaratıldı=1"
  else
    fail "[tsql] the tables are there but the settings file does not say so"
  fi

  # 2. A queue, a job and an earlier message whose id the provider does not know.
  local texts=("Sayın Şükrü Çağlar, odanız hazır. İyi tatiller! ığüşöç ĞÜŞİÖÇ"
               "Ω ∑ ✓ 😊 — code page 1254 dışındaki harfler")
  tq OTELW \
    "INSERT INTO SMS (TEL, MESAJ, DURUM, SMSTUR) VALUES ('5321110010', N'${texts[0]}', 0, 'CIN'), ('5321110011', N'${texts[1]}', 0, 'CIN')" \
    "INSERT INTO SMS (TEL, MESAJ, DURUM, SMSTUR, OPERATORSMSID, GTARIH) VALUES ('5321110012', N'dün', 1, 'COU', '999999', GETDATE())" \
    "INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, AKTIF) VALUES (N'Hatırlatma', N'INSERT INTO SMS (TEL, MESAJ, DURUM, KAYITNO, SMSTUR) SELECT TEL2, N''Sayın '' + ADI + N'' '' + SOYAD + N'', yarın çıkışınız var. Görüşmek üzere!'', 0, MID, ''HATIR'' FROM MISAFIR WHERE HATIRLATILDI = 0', N'UPDATE MISAFIR SET HATIRLATILDI = 1 WHERE HATIRLATILDI = 0', 1)" \
    >>"$WORK/tsql-seed.log"
  : > "$WORK/sim.log"
  local done="CASE WHEN (SELECT count(*) FROM SMS WHERE SMSTUR='HATIR') = 2 AND NOT EXISTS (SELECT 1 FROM SMS WHERE DURUM <> 1 OR COALESCE(OPERATORSMSRESULT, '') = '') THEN 1 ELSE 0 END"
  tsql_window "$done" "the queue was not sent and answered: $(tq OTELW "SELECT ID, DURUM, SONUC, OPERATORSMSID, OPERATORSMSRESULT FROM SMS" | tr '\n' ' ')" || return

  local rows sent logged
  rows="$(tv OTELW "count(*) FROM SMS WHERE OPERATORSMSID <> '999999'")"
  sent="$(grep -c '^SMS' "$WORK/sim.log" || true)"
  logged="$(tv OTELW "count(*) FROM LOG WHERE ISLEM='SMSGONDER' AND DEGISIKLIK='GONDERILDI'")"
  if [ "$rows" = 4 ] && [ "$sent" = 4 ] && [ "$logged" = 4 ] &&
     [ "$(tv OTELW "count(*) FROM MISAFIR WHERE HATIRLATILDI = 1")" = 2 ]; then
    pass "[tsql] the job ran (2 reminders queued, guests marked), 4 messages went to the simulator, each marked sent with its LOG row"
  else
    fail "[tsql] job, send and marking: $rows rows, $sent received, $logged LOG rows"
    tq OTELW "SELECT ID, TEL, DURUM, SMSTUR, SONUC, OPERATORSMSID, OPERATORSMSRESULT FROM SMS" \
      "SELECT MID, HATIRLATILDI FROM MISAFIR"
    cat "$WORK/tsql-seed.log"
  fi

  # Database to provider: each text arrived as the database holds it.
  local bad=0 t id
  for t in "${texts[@]}" "Sayın Ayşe Yılmaz, yarın çıkışınız var. Görüşmek üzere!" \
           "Sayın İsmail Çağlar, yarın çıkışınız var. Görüşmek üzere!"; do
    grep -qxF "$t" <(grep '^SMS' "$WORK/sim.log" | cut -f5) || { bad=1; echo "not received whole: $t"; }
  done
  # Program to database: the job's own statement text and the provider's answers, read back.
  for t in "Sayın Ayşe Yılmaz, yarın çıkışınız var. Görüşmek üzere!" "Sayın İsmail Çağlar, yarın çıkışınız var. Görüşmek üzere!"; do
    id="$(tv OTELW "count(*) FROM SMS WHERE CAST(MESAJ AS nvarchar(4000)) = N'$t'")"
    [ "$id" = 1 ] || { bad=1; echo "the job's text is not in the database whole: $t"; }
  done
  local unknown delivered
  unknown="$(tv OTELW "OPERATORSMSRESULT FROM SMS WHERE OPERATORSMSID = '999999'")"
  delivered="$(tv OTELW "count(*) FROM SMS WHERE OPERATORSMSRESULT = 'ILETILDI' AND SONUC = '0' AND OPERATORSMSID <> ''")"
  [ "$unknown" = "-3 Mesaj bulunamadı" ] || { bad=1; echo "the provider's answer for an unknown id reads '$unknown'"; }
  [ "$delivered" = 4 ] || { bad=1; echo "$delivered rows with id, result and delivery state"; }
  if [ "$bad" = 0 ]; then
    pass "[tsql] Turkish text both ways: the queue's texts (ş ğ ı İ, and Ω ✓ 😊 outside code page 1254) reached the provider whole; the job's statement text and the provider's answer \"$unknown\" are stored whole"
  else
    fail "[tsql] Turkish text between the program and the database was changed"
  fi
  local tformat saat
  tformat="$(intl_value sTimeFormat)"
  saat="$(tv OTELW "TOP 1 SAAT FROM LOG")"
  [[ "$saat" == $(time_format_pattern "$tformat") ]] &&
    pass "[tsql] LOG's SAAT in the Turkish long time format $tformat ($saat)" ||
    fail "[tsql] LOG's SAAT '$saat' is not in the format $tformat"
}

# 3. HOST,PORT with FreeTDS under its own name: --status reads the queue over it.
tsql_host_port() {
  local conn out rc=0
  conn="Provider=SQLOLEDB.1;Data Source=$ULAKHAN_TSQL_HOST,$ULAKHAN_TSQL_PORT;Initial Catalog=OTELW;User ID=$ULAKHAN_TSQL_LOGIN;Password=$ULAKHAN_TSQL_PASSWORD"
  sed -i "s|^ConnectionStr=.*|ConnectionStr=$conn|" "$app/Ulakhan.Ini"
  tsql_odbc "[FreeTDS]
Description = FreeTDS
Driver = $ULAKHAN_TSQL_ODBC_DRIVER"
  out="$(cd "$app" && WINEPATH= QT_PLUGIN_PATH= lwine ulakhan.exe --status 2>&1)" || rc=$?
  if [ "$rc" = 0 ] && grep -q 'Gönderilmemiş: *[0-9]' <<<"$out"; then
    pass "[tsql] Data Source=HOST,PORT with FreeTDS under its own name: --status reads the queue"
  else
    fail "[tsql] --status over Data Source=HOST,PORT (FreeTDS): exit $rc"
    echo "$out" | head -10
  fi

  # What HOST,PORT does through the stand-in under Microsoft's name (see the top).
  tsql_odbc "[ODBC Driver 18 for SQL Server]
Driver = $ULAKHAN_TSQL_ODBC_DRIVER"
  out="$(cd "$app" && WINEPATH= QT_PLUGIN_PATH= lwine ulakhan.exe --status 2>&1)" && rc=0 || rc=$?
  if [ "$rc" = 0 ]; then
    echo "NOTE: Data Source=HOST,PORT through FreeTDS named as Microsoft's driver works now; the stage can use it"
  elif grep -q "code point 0 not supported" "$TSQL_DIR/server.log" 2>/dev/null; then
    echo "NOTE: Data Source=HOST,PORT through FreeTDS named as Microsoft's driver: Babelfish refuses FreeTDS's login (server name with a NUL: \"code point 0 not supported\"), as expected; not a fault of the program"
  else
    echo "NOTE: Data Source=HOST,PORT through FreeTDS named as Microsoft's driver failed otherwise: $(echo "$out" | tail -1)"
  fi
}
