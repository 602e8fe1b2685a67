#!/usr/bin/env bash
# The real window under Xvfb with a hotel's long archive (400,000 sent rows): a click on
# "Gönderilmişler" and F11 at once; the close question comes while the archive is being read,
# the window's loop is never held long, and the archive's rows are on the screen soon after.
# Watched from outside by ulakhan-window-probe.
#   run_archive.sh --ulakhan EXE --probe EXE --prepare SCRIPT [--rows N]
# Exit 77 (skipped, with the reason) when Xvfb, xdotool, sqlite3 or the probe is missing.
set -uo pipefail
# start_xvfb
source "$(dirname "$0")/../../scripts/xvfb.sh"

ulakhan="" probe="" prepare="" rows=400000
while [ $# -gt 0 ]; do
  case "$1" in
    --ulakhan) ulakhan="$2"; shift 2 ;;
    --probe) probe="$2"; shift 2 ;;
    --prepare) prepare="$2"; shift 2 ;;
    --rows) rows="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
skip() { echo "SKIPPED: $*"; exit 77; }
[ -x "$ulakhan" ] || skip "no ulakhan executable at '$ulakhan'"
[ -x "$probe" ] || skip "no window probe at '$probe'"
for c in Xvfb xdotool sqlite3; do command -v "$c" >/dev/null || skip "$c is not installed"; done

work="$(mktemp -d)"
app_pid="" xvfb_pid=""
cleanup() {
  for p in $app_pid $xvfb_pid; do kill -KILL "$p" 2>/dev/null; done
  wait 2>/dev/null
  if [ "${keep:-0}" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  shot failed
  echo "--- program output"; cat "$work/app.out" 2>/dev/null
  keep=1
  exit 1
}
shot() { xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng > "$work/$1.png" 2>/dev/null; }
field() { sed -n "s/.*$1=\([-0-9]*\).*/\1/p" <<<"$2"; }

"$prepare" --dir "$work/demo" --port 9 --provider post-form --exe "$ulakhan" --interval 30 >/dev/null || fail "prepare"
db="$work/demo/archive.db"
sqlite3 "$db" "PRAGMA journal_mode=WAL;
  CREATE TABLE SMS (ID INTEGER CONSTRAINT PK_SMS PRIMARY KEY AUTOINCREMENT NOT NULL, TEL nvarchar(20) NULL,
    MESAJ ntext NULL, DURUM smallint NULL, TABLENAME nvarchar(50) NULL, KAYITNO int NULL,
    GTARIH datetime CONSTRAINT DF_SMS_GTARIH DEFAULT (datetime('now','localtime')), SMSTUR nvarchar(20) NULL,
    KULLANICI nvarchar(50) NULL, SONUC nvarchar(500) NULL, OPERATORSMSID nvarchar(500) NULL,
    OPERATORSMSRESULT nvarchar(500) NULL);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<$rows)
  INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, SONUC, OPERATORSMSID, OPERATORSMSRESULT)
  SELECT '0532' || (1000000 + i), 'Sayın misafirimiz, ' || i || ' numaralı odanızın çıkış saati yarın 12:00''dir.',
    1, datetime('now', 'localtime', '-400 days', '+' || (i * 30) || ' seconds'), 'OK', 'ID' || i, '1' FROM n;" >/dev/null ||
  fail "the archive table"
sed -i -e "s|^ConnectionStr=.*|ConnectionStr=Provider=SQLite;Data Source=archive.db|" \
  -e "s|^Tablolar Yaratıldı=.*|Tablolar Yaratıldı=0|" -e "s|^Tarama Otomatik Aktif=.*|Tarama Otomatik Aktif=0|" \
  "$work/demo/Ulakhan.Ini"

start_xvfb 1280x1024x24 || fail "Xvfb did not start"
xvfb_pid=$XVFB_PID
unset QT_QPA_PLATFORM

"$probe" wait-window --timeout 30000 >"$work/wait.out" &
waiter=$!
(cd "$work/demo" && exec ./ulakhan) >"$work/app.out" 2>&1 &
app_pid=$!
wait "$waiter"
win="$(sed -n 's/.*window=\([0-9]*\).*/\1/p' "$work/wait.out")"
[ -n "$win" ] && [ "$win" != 0 ] || fail "the main window did not appear"
sleep 2  # the tables are set up

# The tab (299,147 in the window) and F11 at once: the question comes while the archive is read.
out="$("$probe" act --window "$win" --pid "$app_pid" --box --timeout 30000 --settle 300 \
         --do "xdotool mousemove --window $win 299 147 click 1 key F11")"
shot question
asked="$(field shown_ms "$out")" held="$(field gap_ms "$out")"
echo "close question after $asked ms, event loop held at most $held ms"
[ "$asked" -ge 0 ] && [ "$asked" -lt 1000 ] || fail "F11's question took $asked ms (the archive held the window)"
[ "$held" -lt 500 ] || fail "the window's event loop was held $held ms"
xdotool key Escape  # Cancel: the program goes on

# The archive's first rows, on the screen.
out="$("$probe" act --window "$win" --pid "$app_pid" --region 4,180,140,160 --bands 8 --filled \
         --timeout 15000 --settle 500 --do true)"
shot archive
echo "archive rows on the screen $(field shown_ms "$out") ms after the question, resident $(( $(field rss_kb "$out") / 1024 )) MB"
[ "$(field shown_ms "$out")" -ge 0 ] || fail "the archive's rows did not show"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
[ "$(field rss_kb "$out")" -lt $((150 * 1024)) ] || fail "resident memory above 150 MB"
echo "PASS"
