#!/usr/bin/env bash
# End to end: the real Ulakhan executable under Xvfb, sending a seeded hotel database's
# queue to the provider simulator.
#   run_program.sh --ulakhan EXE --sim EXE --prepare SCRIPT [--provider NAME]
#                  [--mode send|refuse|fail] [--timeout S]
# send (default): passes when every queued message and every flight reminder of the
#   automatic job is marked sent with the simulator's answer, delivery states arrived where
#   the provider has a status query, the LOG table holds one row per sent message, and the
#   simulator received exactly those messages.
# refuse: the provider refuses every message in its own form; each row is still marked
#   sent, with the refusal stored where the provider's rules put it.
# fail: the provider answers HTTP 500 to everything; the batch stops at its first row and
#   no row is marked sent.
# Exit 77 (skipped) when the program, Xvfb or sqlite3 is missing.
set -uo pipefail
# start_xvfb
source "$(dirname "$0")/../../scripts/xvfb.sh"

ulakhan="" sim="" prepare="" provider=fastapi timeout=60 mode=send
while [ $# -gt 0 ]; do
  case "$1" in
    --ulakhan) ulakhan="$2"; shift 2 ;;
    --sim) sim="$2"; shift 2 ;;
    --prepare) prepare="$2"; shift 2 ;;
    --provider) provider="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --mode) mode="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
skip() { echo "SKIPPED: $*"; exit 77; }
[ -x "$ulakhan" ] || skip "no ulakhan executable at '$ulakhan'"
[ -x "$sim" ] || skip "no simulator at '$sim'"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v sqlite3 >/dev/null || skip "sqlite3 is not installed"

work="$(mktemp -d)"
sim_pid="" app_pid="" xvfb_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ "${keep:-0}" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL ($provider, $mode): $*"
  echo "--- simulator log"; cat "$work/sim.log" 2>/dev/null
  echo "--- simulator output"; tail -n 40 "$work/sim.out" 2>/dev/null
  echo "--- program output"; tail -n 40 "$work/app.out" 2>/dev/null
  echo "--- SMS"; sqlite3 -header "$db" "SELECT ID,TEL,DURUM,SMSTUR,SONUC,OPERATORSMSID,OPERATORSMSRESULT FROM SMS" 2>&1
  echo "--- RES"; sqlite3 -header "$db" "SELECT KNO,DURUM,GUCUSSAAT,GUCUSTARIH,SMSGONDERILDI FROM RES" 2>&1
  echo "--- LOG"; sqlite3 -header "$db" "SELECT * FROM LOG" 2>&1
  echo "--- Ulakhan.Ini"; cat "$work/demo/Ulakhan.Ini" 2>/dev/null
  exit 1
}
sql() { sqlite3 -batch -noheader -separator $'\t' "$db" "$@"; }

sim_args=()
case "$mode" in
  send) ;;
  refuse) sim_args=(--refuse) ;;
  fail) sim_args=(--fail-percent 100) ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
"$sim" --port 0 --port-file "$work/port" --log "$work/sim.log" ${sim_args[@]+"${sim_args[@]}"} >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || fail "the simulator did not start"
port="$(cat "$work/port")"

"$prepare" --dir "$work/demo" --port "$port" --provider "$provider" --exe "$ulakhan" --interval 2 || fail "prepare failed"
db="$work/demo/ulakhan-demo.db"
queued=$(sql "SELECT count(*) FROM SMS WHERE DURUM=0")

# The real platform under a virtual X server; provider calls must not go through a proxy.
start_xvfb 1280x1024x24 || fail "Xvfb did not start"
xvfb_pid=$XVFB_PID
env -u QT_QPA_PLATFORM -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY \
  "$work/demo/ulakhan" >"$work/app.out" 2>&1 &
app_pid=$!

has_status=1
case "$provider" in figensoft|post-form|post-xml) has_status=0 ;; esac
# FigenSoft's refusal is a SOAP fault: for the program it is a failure like any other.
[ "$mode" = refuse ] && [ "$provider" = figensoft ] && mode=fail
[ "$mode" = refuse ] && has_status=0
# Done when every row but the archived one is sent, the job queued its reminders and, where
# the provider reports delivery, every sent row has its state. A failing provider: done once
# it has refused a request; a few more seconds show whether anything goes on regardless.
done_query="SELECT (SELECT count(*) FROM SMS WHERE SMSTUR='UCUS') > 0
  AND (SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV' AND (DURUM IS NOT 1
       OR ($has_status AND COALESCE(OPERATORSMSRESULT,'')='')))=0"
finished=0
for _ in $(seq 1 "$timeout"); do
  sleep 1
  kill -0 "$app_pid" 2>/dev/null || fail "ulakhan exited early"
  if [ "$mode" = fail ]; then
    grep -q -E "^(HATA|RED)	" "$work/sim.log" 2>/dev/null && { sleep 3; finished=1; break; }
  else
    [ "$(sql "$done_query" 2>/dev/null)" = 1 ] && { sleep 1; finished=1; break; }
  fi
done
# Closing asks a question; the test ends the process instead.
kill -TERM "$app_pid" 2>/dev/null
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
[ "$finished" = 1 ] || fail "no result within ${timeout}s"

reminders=$(sql "SELECT count(*) FROM SMS WHERE SMSTUR='UCUS'")
rows=$(sql "SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV'")
[ "$rows" = $((queued + reminders)) ] || fail "expected $queued seeded rows and $reminders reminders, found $rows rows"
# One reminder per marked reservation: the job's update statement kept it from queuing twice.
[ "$(sql "SELECT count(*) FROM RES WHERE SMSGONDERILDI=1")" = "$reminders" ] || fail "reminders and marked reservations differ"
[ "$(sql "SELECT count(DISTINCT KAYITNO) FROM SMS WHERE SMSTUR='UCUS'")" = "$reminders" ] || fail "a reservation got two reminders"
[ "$(sql "SELECT count(*) FROM SMS WHERE SMSTUR='UCUS' AND KAYITNO=5002 AND MESAJ LIKE '%PC1903 Saati: 00:00.%'")" = 1 ] \
  || fail "the reminder of the flight without a time is missing"
[ "$(sql "SELECT OPERATORSMSRESULT FROM SMS WHERE KULLANICI='ARSIV'")" = 1 ] || fail "the archived row was touched"

if [ "$mode" = fail ]; then
  [ "$(sql "SELECT count(*) FROM SMS WHERE DURUM=1 AND KULLANICI IS NOT 'ARSIV'")" = 0 ] \
    || fail "a row was marked sent although the provider failed"
  [ "$(sql "SELECT count(*) FROM LOG WHERE ISLEM='SMSGONDER'")" = 0 ] || fail "a failed send was logged as sent"
  grep -q "^SMS	" "$work/sim.log" && fail "the simulator accepted a message"
  echo "PASS ($provider, fail): $rows rows left unsent after the provider failed"
  exit 0
fi

case "$provider" in
  fastapi)   label=FastApi   idcol=OPERATORSMSID delivered=1 ;;
  turkcell)  label=Turkcell  idcol=OPERATORSMSID delivered=ILETILDI ;;
  dataport)  label=Dataport  idcol=OPERATORSMSID delivered=ILETILDI ;;
  ttmesaj)   label=TTMesaj   idcol=OPERATORSMSID delivered=ILETILDI ;;
  figensoft) label=FigenSoft idcol="" delivered="" ;;
  post-*)    label=HttpPost  idcol=SONUC delivered="" ;;
esac

log_row() {
  [ "$(sql "SELECT count(*) FROM LOG WHERE ISLEM='SMSGONDER' AND KAYITNO='$1' AND \"TABLE\"='RES' AND \"USER\"='SMS' AND DEGISIKLIK='GONDERILDI' AND TARIH=strftime('%m.%d.%Y','now','localtime')")" = 1 ] \
    || fail "row $1: no LOG row"
}

if [ "$mode" = refuse ]; then
  refused=$(grep -c "^RED	" "$work/sim.log")
  [ "$refused" = "$rows" ] || fail "the simulator refused $refused messages for $rows rows"
  grep -q "^SMS	" "$work/sim.log" && fail "the simulator accepted a message"
  # Where each provider's refusal lands. A FastApi code is an id only after a leading "0|":
  # the refusal 20|7 must not turn into the id 27.
  case "$provider" in
    fastapi)   want="SONUC='20|7' AND COALESCE(OPERATORSMSID,'')='' AND COALESCE(OPERATORSMSRESULT,'')=''" ;;
    turkcell)  want="SONUC='-2 Yetersiz kredi' AND COALESCE(OPERATORSMSID,'')='' AND COALESCE(OPERATORSMSRESULT,'')=''" ;;
    dataport)  want="COALESCE(OPERATORSMSID,'')='' AND COALESCE(OPERATORSMSRESULT,'')=''" ;;
    ttmesaj)   want="COALESCE(OPERATORSMSID,'')='' AND OPERATORSMSRESULT='WP:Yetersiz kredi'" ;;
    post-*)    want="SONUC='HATA 21: Yetersiz kredi' AND COALESCE(OPERATORSMSID,'')=''" ;;
  esac
  bad=$(sql "SELECT group_concat(ID) FROM SMS WHERE KULLANICI IS NOT 'ARSIV' AND NOT (DURUM=1 AND $want)")
  [ -z "$bad" ] || fail "rows $bad do not hold the refusal as expected ($want)"
  for id in $(sql "SELECT ID FROM SMS WHERE KULLANICI IS NOT 'ARSIV'"); do log_row "$id"; done
  echo "PASS ($provider, refuse): $rows refused messages marked sent with the refusal stored"
  exit 0
fi

# Every sent row reached the simulator exactly once, with its number and text unchanged.
sim_msgs=$(grep -c "^SMS	" "$work/sim.log")
[ "$sim_msgs" = "$rows" ] || fail "the simulator received $sim_msgs messages for $rows rows"
while IFS=$'\t' read -r id tel msg ident result; do
  if [ -n "$idcol" ]; then
    grep -q -F -x -- "$(printf 'SMS\t%s\t%s\t%s\t%s' "$label" "$ident" "$tel" "$msg")" "$work/sim.log" \
      || fail "row $id: no simulator message with id '$ident', number $tel and its text"
  else
    grep -q -F -- "$(printf '\t%s\t%s' "$tel" "$msg")" "$work/sim.log" || fail "row $id: not received by the simulator"
  fi
  if [ -n "$delivered" ]; then
    [ "$result" = "$delivered" ] || fail "row $id: delivery state '$result', expected '$delivered'"
    grep -q -F -x -- "$(printf 'DURUM\t%s\t%s\tILETILDI' "$label" "$ident")" "$work/sim.log" \
      || fail "row $id: the simulator was never asked for its state"
  fi
  log_row "$id"
done < <(sql "SELECT ID, TEL, MESAJ, COALESCE(${idcol:-''},''), COALESCE(OPERATORSMSRESULT,'')
              FROM SMS WHERE KULLANICI IS NOT 'ARSIV' ORDER BY ID")

grep -q "^HATA	" "$work/sim.log" && fail "the simulator rejected a request"
echo "PASS ($provider): $rows messages sent ($reminders flight reminders)"
exit 0
