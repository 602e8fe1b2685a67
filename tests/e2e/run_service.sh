#!/usr/bin/env bash
# End to end, without a display: the real executable as `ulakhan --service` on a seeded demo
# folder with extra queued rows, against the provider simulator answering slowly.
#   run_service.sh --ulakhan EXE --sim EXE --prepare SCRIPT
# 1. SIGTERM while the batch runs: the service ends with status 0 after the row under way;
#    every row marked sent reached the simulator once, no other row did.
# 2. Started again, it sends the rest; in all, each row reached the simulator exactly once.
# 3. Its standard error holds one time-stamped line with a level per event.
# 4. --check passes, --status counts the queue, --send-test sends one message and leaves the
#    database as it was, --help and --version answer; a wrong setting makes --check and
#    --service fail naming it.
# Exit 77 (skipped) when the program, the simulator or sqlite3 is missing.
set -uo pipefail

ulakhan="" sim="" prepare=""
while [ $# -gt 0 ]; do
  case "$1" in
    --ulakhan) ulakhan="$2"; shift 2 ;;
    --sim) sim="$2"; shift 2 ;;
    --prepare) prepare="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
skip() { echo "SKIPPED: $*"; exit 77; }
[ -x "$ulakhan" ] || skip "no ulakhan executable at '$ulakhan'"
[ -x "$sim" ] || skip "no simulator at '$sim'"
command -v sqlite3 >/dev/null || skip "sqlite3 is not installed"

work="$(mktemp -d)"
sim_pid="" svc_pid=""
cleanup() {
  [ -n "$svc_pid" ] && kill -KILL "$svc_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  if [ "${keep:-0}" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- simulator log"; cat "$work/sim.log" 2>/dev/null
  echo "--- service log"; cat "$work"/service*.log 2>/dev/null
  echo "--- SMS"; sqlite3 -header "$db" "SELECT ID,TEL,MESAJ,DURUM,SONUC,OPERATORSMSID FROM SMS" 2>&1
  exit 1
}
sql() { sqlite3 -batch -noheader "$db" "$@"; }
# The program as a headless service would run it: no display, no proxy.
headless=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u http_proxy -u https_proxy
          -u HTTP_PROXY -u HTTPS_PROXY "$work/demo/ulakhan")
# Messages of queued rows the simulator accepted (the test message of --send-test aside).
test_phone=905559990000
received() { grep "^SMS	" "$work/sim.log" 2>/dev/null | grep -v -c "	$test_phone	"; }

"$sim" --port 0 --port-file "$work/port" --log "$work/sim.log" --slow-ms 300 >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || fail "the simulator did not start"
"$prepare" --dir "$work/demo" --port "$(cat "$work/port")" --provider fastapi --exe "$ulakhan" --interval 1 \
  || fail "prepare failed"
db="$work/demo/ulakhan-demo.db"
# Texts of one's own, so that each row is recognised in the simulator's log.
for i in $(seq 1 15); do
  sql "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('90532000$(printf %04d "$i")', 'Servis sınaması $i', 0)"
done

# 4. The commands on a good configuration.
"${headless[@]}" --help >"$work/help.out" 2>&1 || fail "--help exited non-zero"
grep -q -- "--send-test TEL METİN" "$work/help.out" || fail "--help does not list --send-test"
"${headless[@]}" --version | grep -q -E "^Ulakhan [0-9]+\.[0-9]+" || fail "--version prints no version"
"${headless[@]}" --check >"$work/check.out" 2>&1 || { cat "$work/check.out"; fail "--check failed on the demo"; }
grep -q "^Sonuç: hata yok.$" "$work/check.out" || fail "--check gave no verdict"
[ "$(received)" = 0 ] || fail "--check sent a message"
"${headless[@]}" --status >"$work/status.out" 2>&1 || fail "--status failed"
grep -q "^Gönderilmemiş: *20$" "$work/status.out" || { cat "$work/status.out"; fail "--status does not count 20 unsent rows"; }

# --send-test reaches the provider once and leaves the database as it was.
before=$(sqlite3 "$db" .dump)
"${headless[@]}" --send-test "$test_phone" "Deneme mesajı ğüşıöç" >"$work/sendtest.out" 2>&1 \
  || { cat "$work/sendtest.out"; fail "--send-test failed"; }
grep -q "^Sonuç: sağlayıcı mesajı kabul etti.$" "$work/sendtest.out" || { cat "$work/sendtest.out"; fail "--send-test gave no verdict"; }
[ "$(grep -c -P "^SMS\tFastApi\t[^\t]+\t$test_phone\tDeneme mesajı ğüşıöç$" "$work/sim.log")" = 1 ] \
  || fail "the simulator did not receive the test message exactly once"
[ "$(sqlite3 "$db" .dump)" = "$before" ] || fail "--send-test changed the database"
[ "$(received)" = 0 ] || fail "--send-test sent a queued row"

# 1. The batch is under way (three messages in) when SIGTERM comes.
"${headless[@]}" --service 2>"$work/service1.log" &
svc_pid=$!
for _ in $(seq 1 300); do [ "$(received)" -ge 3 ] && break; sleep 0.1; done
[ "$(received)" -ge 3 ] || fail "the service sent nothing"
kill -TERM "$svc_pid"
stopped=0
for _ in $(seq 1 100); do kill -0 "$svc_pid" 2>/dev/null || { stopped=1; break; }; sleep 0.1; done
[ "$stopped" = 1 ] || fail "the service did not stop within 10 s of SIGTERM"
wait "$svc_pid"; rc=$?; svc_pid=""
[ "$rc" = 0 ] || fail "the service exited with $rc after SIGTERM"
grep -q "INFO  SIGTERM alındı" "$work/service1.log" || fail "the stop request is not in the log"
grep -q "INFO  Hizmet durdu.$" "$work/service1.log" || fail "the log does not say the service stopped"

sent=$(sql "SELECT count(*) FROM SMS WHERE DURUM=1 AND KULLANICI IS NOT 'ARSIV'")
[ "$sent" -lt 22 ] || fail "SIGTERM did not stop the batch ($sent rows sent)"
# Every flagged row reached the simulator exactly once, and no unflagged row did.
check_rows() {
  while IFS=$'\t' read -r id tel msg durum; do
    n=$(grep -c -F -x -- "$(printf 'SMS\tFastApi\t%s\t%s\t%s' "$(sql "SELECT OPERATORSMSID FROM SMS WHERE ID=$id")" "$tel" "$msg")" "$work/sim.log")
    any=$(grep -c -F -- "$(printf '\t%s\t%s' "$tel" "$msg")" "$work/sim.log")
    if [ "$durum" = 1 ]; then
      [ "$n" = 1 ] && [ "$any" = 1 ] || fail "row $id is marked sent but reached the simulator $any times"
    else
      [ "$any" = 0 ] || fail "row $id is not marked sent but reached the simulator $any times"
    fi
  done < <(sqlite3 -batch -noheader -separator $'\t' "$db" \
             "SELECT ID, TEL, MESAJ, DURUM FROM SMS WHERE KULLANICI IS NOT 'ARSIV' ORDER BY ID")
}
check_rows
[ "$(received)" = "$sent" ] || fail "the simulator received $(received) messages for $sent rows marked sent"

# 2. Started again, it finishes the queue.
"${headless[@]}" --service 2>"$work/service2.log" &
svc_pid=$!
for _ in $(seq 1 600); do
  [ "$(sql "SELECT count(*) FROM SMS WHERE DURUM=0")" = 0 ] && break
  sleep 0.1
done
kill -TERM "$svc_pid"
for _ in $(seq 1 100); do kill -0 "$svc_pid" 2>/dev/null || break; sleep 0.1; done
wait "$svc_pid"; rc=$?; svc_pid=""
[ "$rc" = 0 ] || fail "the second run exited with $rc"
[ "$(sql "SELECT count(*) FROM SMS WHERE DURUM=0")" = 0 ] || fail "the second run left rows unsent"
check_rows
total=$(sql "SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV'")
[ "$(received)" = "$total" ] || fail "the simulator received $(received) messages for $total rows"

# 3. One line per event: a time stamp (ISO 8601, with the zone's offset), a level, a text.
bad=$(grep -v -c -E '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} (INFO |WARN |ERROR) .' "$work"/service*.log | awk -F: '{s+=$NF} END {print s}')
[ "$bad" = 0 ] || fail "$bad log lines without a time stamp and a level"
grep -q "INFO  Toplam [0-9]* Adet SMS Gönderildi..." "$work/service2.log" || fail "the batch's count is not in the log"

# 4. A wrong setting: --check names it, --service refuses to start with status 2.
sed -i 's/^SMS Table name=SMS$/SMS Table name=SMSX/' "$work/demo/Ulakhan.Ini"
"${headless[@]}" --check >"$work/check2.out" 2>&1 && fail "--check passed with a misnamed queue table"
grep -q '^FAIL  Kuyruk tablosu: "SMSX" okunamadı: .*→ ayar: \[Veritabani\] SMS Table name$' "$work/check2.out" \
  || { cat "$work/check2.out"; fail "--check does not name the queue table setting"; }
sed -i 's/^SMS Password=.*$/SMS Password=/' "$work/demo/Ulakhan.Ini"
"${headless[@]}" --service 2>"$work/service3.log"; rc=$?
[ "$rc" = 2 ] || fail "--service with no password exited with $rc, not 2"
grep -q "ERROR FAIL  Sağlayıcı hesabı: parola boş  → ayar: \[SMS\] SMS Password" "$work/service3.log" \
  || fail "--service does not name the password setting"

echo "PASS: $sent rows sent before SIGTERM, $total in all, each once"
exit 0
