#!/usr/bin/env bash
# The real window under Xvfb on an empty database: it makes its tables, the list opens, a row
# typed into the grid (Yeni, phone, text, Kaydet) is saved, nothing is sent while sending is
# stopped, and once sending is started the next pass sends it to the provider simulator and
# marks it sent, with its LOG row.
#   run_window.sh --ulakhan EXE --sim EXE --prepare SCRIPT --engine sqlite|tsql
# tsql: a database of its own on the T-SQL engine of the ULAKHAN_TSQL_* variables
# (scripts/tsql-engine), reached as a hotel writes it: Provider=SQLOLEDB.1;Data Source=HOST,PORT.
# Exit 77 (skipped, with the reason) when the engine, Xvfb, xdotool or isql is missing.
set -uo pipefail
# start_xvfb
source "$(dirname "$0")/../../scripts/xvfb.sh"

ulakhan="" sim="" prepare="" engine=sqlite
while [ $# -gt 0 ]; do
  case "$1" in
    --ulakhan) ulakhan="$2"; shift 2 ;;
    --sim) sim="$2"; shift 2 ;;
    --prepare) prepare="$2"; shift 2 ;;
    --engine) engine="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
skip() { echo "SKIPPED: $*"; exit 77; }
[ -x "$ulakhan" ] || skip "no ulakhan executable at '$ulakhan'"
for c in Xvfb xdotool sqlite3; do command -v "$c" >/dev/null || skip "$c is not installed"; done
if [ "$engine" = tsql ]; then
  [ -n "${ULAKHAN_TSQL_HOST:-}" ] || skip "no T-SQL engine (scripts/test starts one where its sources are)"
  command -v isql >/dev/null || skip "isql (unixodbc) is not installed"
fi

work="$(mktemp -d)"
sim_pid="" app_pid="" xvfb_pid=""
db="ulakhan_window_$$"
admin=""
if [ "$engine" = tsql ]; then
  admin="Driver=$ULAKHAN_TSQL_ODBC_DRIVER;Server=$ULAKHAN_TSQL_HOST;Port=$ULAKHAN_TSQL_PORT;Database=$ULAKHAN_TSQL_DATABASE;UID=$ULAKHAN_TSQL_LOGIN;PWD=$ULAKHAN_TSQL_PASSWORD;TDS_Version=7.4"
  lock="EXEC sp_getapplock @Resource = '$ULAKHAN_TSQL_DATABASE_LOCK', @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 60000"
  unlock="EXEC sp_releaseapplock @Resource = '$ULAKHAN_TSQL_DATABASE_LOCK', @LockOwner = 'Session'"
fi
cleanup() {
  for p in $app_pid $sim_pid $xvfb_pid; do kill -KILL "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "$admin" ] && printf '%s\n' "$lock" "DROP DATABASE $db" "$unlock" | isql -b -k "$admin" >/dev/null 2>&1
  if [ "${keep:-0}" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/app.out" 2>/dev/null
  echo "--- simulator log"; cat "$work/sim.log" 2>/dev/null
  exit 1
}
shot() { xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng > "$work/$1.png" 2>/dev/null; }

# The hotel's own LOG table is there (the program makes only its own tables); the queue is
# read back from the database the program uses.
log_table="CREATE TABLE LOG (TARIH nvarchar(10), SAAT nvarchar(20), [TABLE] nvarchar(10), [USER] nvarchar(10), ISLEM nvarchar(20), KAYITNO nvarchar(20), DEGISIKLIK nvarchar(20))"
if [ "$engine" = tsql ]; then
  printf '%s\n' "$lock" "CREATE DATABASE $db" "$unlock" | isql -b -k "$admin" >"$work/isql.out" 2>&1 ||
    fail "CREATE DATABASE: $(cat "$work/isql.out")"
  queue="${admin/Database=$ULAKHAN_TSQL_DATABASE/Database=$db}"
  echo "$log_table" | isql -b -k "$queue" >"$work/isql.out" 2>&1 || fail "CREATE TABLE LOG: $(cat "$work/isql.out")"
  rows() { echo "SELECT TEL, CAST(MESAJ AS nvarchar(200)), DURUM FROM SMS" | isql -b -d'|' -x0x7c -k "$queue" 2>/dev/null | grep '^9' ; }
else
  rows() { sqlite3 -separator '|' "$work/demo/hotel.db" "SELECT TEL, MESAJ, DURUM FROM SMS" 2>/dev/null; }
fi

"$sim" --port 0 --port-file "$work/port" --log "$work/sim.log" >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
"$prepare" --dir "$work/demo" --port "$(cat "$work/port")" --provider post-form --exe "$ulakhan" \
  --interval 1 >/dev/null || fail "prepare"
# An empty database: the program makes its tables on its first start. Sending starts stopped.
if [ "$engine" = tsql ]; then
  conn="Provider=SQLOLEDB.1;Data Source=$ULAKHAN_TSQL_HOST,$ULAKHAN_TSQL_PORT;Initial Catalog=$db;User ID=$ULAKHAN_TSQL_LOGIN;Password=$ULAKHAN_TSQL_PASSWORD"
else
  conn="Provider=SQLite;Data Source=hotel.db"
  sqlite3 "$work/demo/hotel.db" "$log_table" || fail "an SQLite file with a LOG table"
fi
sed -i -e "s|^ConnectionStr=.*|ConnectionStr=$conn|" -e "s|^Tablolar Yaratıldı=.*|Tablolar Yaratıldı=0|" \
  -e "s|^Tarama Otomatik Aktif=.*|Tarama Otomatik Aktif=0|" "$work/demo/Ulakhan.Ini"

start_xvfb 1280x800x24 || fail "Xvfb did not start"
xvfb_pid=$XVFB_PID
unset QT_QPA_PLATFORM

(cd "$work/demo" && exec ./ulakhan) >"$work/app.out" 2>&1 &
app_pid=$!
# The main window: the one named Ulakhan that is wider than a box.
win=""
for _ in $(seq 1 100); do
  for w in $(xdotool search --onlyvisible --name '^Ulakhan$' 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { split($2, g, "x"); print g[1] }')
    [ "${width:-0}" -gt 600 ] && win="$w"
  done
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { shot nowindow; fail "the main window did not appear"; }
sleep 2  # the list is read and the tables made
shot opened

# Yeni (F2), then the phone in the TEL column (the key column comes first), the text, Kaydet.
xdotool windowfocus --sync "$win"
xdotool key --window "$win" F2
sleep 0.5
xdotool key Right
xdotool type --delay 20 "905321234567"
xdotool key Tab
# Plain letters: xdotool types a letter outside the keymap (ı, ş) by mapping a spare key for
# a moment, which a busy program may read after it is mapped back. Turkish text through the
# driver is the C++ cases' part.
xdotool type --delay 20 "Sayin misafirimiz, odaniz hazir"
xdotool key Return
xdotool key ctrl+F2
saved=""
for _ in $(seq 1 50); do saved="$(rows)"; [ -n "$saved" ] && break; sleep 0.2; done
shot saved
[ "$saved" = "905321234567|Sayin misafirimiz, odaniz hazir|0" ] ||
  fail "the typed row was not saved as typed: '$saved'"
[ ! -s "$work/sim.log" ] || fail "something was sent before sending was started"

# "Gönderimi Başlat", the toggle in the ribbon's Filtre group: the next tick's pass sends.
xdotool mousemove --window "$win" 272 63 click 1
sent=""
for _ in $(seq 1 75); do sent="$(rows)"; [ "$sent" = "905321234567|Sayin misafirimiz, odaniz hazir|1" ] && break; sleep 0.2; done
shot sent
[ "$sent" = "905321234567|Sayin misafirimiz, odaniz hazir|1" ] || fail "the row was not marked sent: '$sent'"
got=$(awk -F'\t' '$1=="SMS" {print $4 "|" $5}' "$work/sim.log")
[ "$got" = "905321234567|Sayin misafirimiz, odaniz hazir" ] || fail "the provider received '$got'"
if [ "$engine" = tsql ]; then
  logged=$(echo "SELECT COUNT(*) FROM LOG" | isql -b -x0x7c -k "$queue" 2>/dev/null | grep -o '^[0-9]*' | head -1)
else
  logged=$(sqlite3 "$work/demo/hotel.db" "SELECT COUNT(*) FROM LOG")
fi
[ "$logged" = 1 ] || fail "LOG rows: '$logged' (want 1)"
echo "PASS ($engine): the list opened, the typed row was saved, and sent once when sending started"
exit 0
