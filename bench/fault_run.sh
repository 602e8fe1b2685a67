#!/usr/bin/env bash
# Fault run: the real program sends a queue of a few hundred rows through the provider
# simulator while faults are made, and the outcome is counted message by message.
#   fault_run.sh --ulakhan EXE --sim EXE --prepare SCRIPT [--rows N] [--kills N]
#                [--slow-ms MS] [--scenario all|NAME[,NAME...]] [--keep]
# Scenarios:
#   kill     the program is killed (SIGKILL) at random moments and started again until the
#            queue is empty; a provider that takes --slow-ms per call makes many kills fall
#            inside a call
#   lock     another program holds a write lock on the database past the busy time-out,
#            again and again, while the queue is sent
#   missing  the update table named in the settings does not exist; then it is fixed
#   two      two copies of the program (two folders, as on two front-office PCs) send from
#            the same queue at once, with a provider that takes a second per message
#   slow     a provider slower than the form post's 5 s time-out (--service)
#   garbage  FastApi answering every message with an HTML page (--service)
#   drop     a provider closing the connection in the middle of its reply (--service)
#   symlink  two services on one SQLite file, the second through a symbolic link
#   lockdel  two services on one queue while every *.lock file beside the database is deleted
#            every 2 s (the lock is on the database file itself on Linux: there is none to
#            delete; on Windows the lock file cannot be deleted while it is held)
#   errorbox a window showing an unanswered error box beside a service on the same queue
#   nullrow  a queue whose first rows cannot be sent (no phone, no key) (--service)
#   sighup   SIGHUP to the service at random moments inside provider calls, then restarted
#   typing   in the window, a new row's phone is typed and scans run while its text is not:
#            nothing of it may be sent until it is saved, then it goes out once, whole
#   campaign a campaign at the default pace (--service, 1 s scans) while urgent rows (a kind
#            of "Öncelikli Mesaj Türleri") arrive one every few seconds: each must reach the
#            provider within the scan interval + 1 s, ahead of the campaign
#   fastkill the service killed (SIGKILL) at random moments of a batch sent at pace 0, and
#            started again until the queue is empty
# Per scenario it prints: rows, rows flagged sent, messages lost (flagged, never received),
# messages received twice and more than twice, resends the program recorded, messages held
# back, kills (and how many fell inside a provider call), hotel LOG rows missing or doubled.
# Targets: nothing lost; no message received more than twice; a second copy only after an
# unknown outcome (a kill inside a call, a time-out, an unreadable or cut reply), each
# recorded; LOG rows missing 0 and doubled 0; the program never crashes. The table is
# followed by "targets met" or the list of misses.
# Needs Xvfb, xdotool and sqlite3 (scripts/packages.txt). Exit 1 when a target is missed.
set -uo pipefail
# start_xvfb
source "$(dirname "$0")/../scripts/xvfb.sh"

ulakhan="" sim="" prepare="" rows=300 kills=25 slow=300 scenario=all keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --ulakhan) ulakhan="$2"; shift 2 ;;
    --sim) sim="$2"; shift 2 ;;
    --prepare) prepare="$2"; shift 2 ;;
    --rows) rows="$2"; shift 2 ;;
    --kills) kills="$2"; shift 2 ;;
    --slow-ms) slow="$2"; shift 2 ;;
    --scenario) scenario="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,38p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "fault_run: unknown argument $1" >&2; exit 2 ;;
  esac
done
for f in "$ulakhan" "$sim" "$prepare"; do
  [ -x "$f" ] || { echo "fault_run: $f is missing (give --ulakhan, --sim and --prepare)" >&2; exit 2; }
done
for c in Xvfb xdotool sqlite3; do
  command -v "$c" >/dev/null || { echo "fault_run: $c is not installed" >&2; exit 2; }
done

start_xvfb 1280x1024x24 || exit 2
xvfb_pid=$XVFB_PID
top="$(mktemp -d)"
unset QT_QPA_PLATFORM http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
sim_pid="" app_pid="" dismiss_pid="" locker_pid="" extra_pids=""
cleanup() {
  for p in $app_pid $locker_pid $dismiss_pid $sim_pid $extra_pids; do kill -KILL "$p" 2>/dev/null; done
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ "$keep" = 1 ]; then echo "work folders kept under $top"; else rm -rf "$top"; fi
}
trap cleanup EXIT

failed=0
misses=()
miss() { misses+=("$1"); failed=1; }
# As the hotel's own programs write to the queue: waiting a moment for a lock the program holds.
sql() { sqlite3 -batch -noheader -cmd ".timeout 5000" "$db" "$@"; }

# Message boxes (the error of a tick, a failed write) wait for a click that nobody makes
# here: they are confirmed as they come, as an operator would. A box bears the program's name
# like the main window (xdotool matches names without regard to case), so only windows
# narrower than the main window are boxes.
start_dismisser() {
  ( while true; do
      for w in $(xdotool search --onlyvisible --name '^ulakhan$' 2>/dev/null); do
        width=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { split($2, g, "x"); print g[1] }')
        [ "${width:-0}" -lt 600 ] && xdotool key --window "$w" Return 2>/dev/null
      done
      sleep 1
    done ) &
  dismiss_pid=$!
}

# A fresh demo folder with `rows` queued messages, each with a text of its own.
# setup NAME [PROVIDER [SIMULATOR OPTIONS...]]
setup() {
  local name="$1" provider="${2:-post-form}"
  shift; [ $# -gt 0 ] && shift
  work="$top/$name"
  mkdir -p "$work"
  "$sim" --port 0 --port-file "$work/port" --log "$work/sim.log" --slow-ms "$slow" "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  "$prepare" --dir "$work/demo" --port "$(cat "$work/port")" --provider "$provider" --exe "$ulakhan" \
    --interval 1 >/dev/null || { echo "prepare failed" >&2; exit 2; }
  db="$work/demo/ulakhan-demo.db"
  sql "DELETE FROM DTSMSJOBS; DELETE FROM SMS; DELETE FROM LOG;
       WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<$rows)
       INSERT INTO SMS (TEL, MESAJ, DURUM) SELECT printf('90532%07d', i), 'fault-' || i, 0 FROM n;"
}

start_app() {
  "$work/demo/ulakhan" >>"$work/app.out" 2>&1 &
  app_pid=$!
}

stop_app() {
  kill -KILL "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
}

unsent() { sql "SELECT count(*) FROM SMS WHERE DURUM=0"; }

# Waits until the queue is empty (and the journal holds nothing left to write), at most $1 s.
wait_empty() {
  local limit="$1"
  for _ in $(seq 1 "$limit"); do
    if [ "$(unsent)" = 0 ]; then
      local pending
      pending=$(sqlite3 -batch -noheader "$work/demo/Ulakhan.Outbox.db" \
        "SELECT count(*) FROM outbox" 2>/dev/null || echo 0)
      [ "$pending" = 0 ] && return 0
    fi
    sleep 1
  done
  return 1
}

held_count() {
  sqlite3 -batch -noheader "$work/demo/Ulakhan.Outbox.db" "SELECT count(*) FROM outbox WHERE state='held'" 2>/dev/null || echo 0
}

# report NAME [KILLS [KILLS INSIDE A CALL [UNKNOWN OUTCOMES ALLOWED]]]: a message may arrive
# twice only where its outcome was unknown (a kill inside a call, or, in the scenarios made
# for it, every message), and each second copy must be a recorded resend.
report() {
  local name="$1" kills_done="${2:-0}" in_call="${3:-0}" unknown="${4:-0}"
  local flagged lost twice more received resends log_missing log_double held
  flagged=$(sql "SELECT count(*) FROM SMS WHERE DURUM=1")
  # Texts the simulator accepted, one line each: "SMS <provider> <id> <number> <text>".
  awk -F'\t' '$1=="SMS" { n[$5]++ } END { for (t in n) print t "\t" n[t] }' "$work/sim.log" | sort >"$work/received.tsv"
  received=$(wc -l <"$work/received.tsv")
  twice=$(awk -F'\t' '$2>1' "$work/received.tsv" | wc -l)
  more=$(awk -F'\t' '$2>2' "$work/received.tsv" | wc -l)
  sql "SELECT MESAJ FROM SMS WHERE DURUM=1" | sort >"$work/flagged.txt"
  cut -f1 "$work/received.tsv" | sort >"$work/received.txt"
  lost=$(comm -23 "$work/flagged.txt" "$work/received.txt" | wc -l)
  resends=$(sqlite3 -batch -noheader "$work/demo/Ulakhan.Outbox.db" "SELECT count(*) FROM resends" 2>/dev/null || echo 0)
  held=$(held_count)
  log_missing=$(sql "SELECT count(*) FROM SMS WHERE DURUM=1 AND CAST(ID AS TEXT) NOT IN (SELECT KAYITNO FROM LOG)")
  log_double=$(sql "SELECT count(*) FROM (SELECT KAYITNO FROM LOG GROUP BY KAYITNO HAVING count(*)>1)")
  printf '%-8s rows %4d | flagged %4d | received %4d | lost %d | twice %d | more than twice %d | resends recorded %d | held %d | kills %d (inside a call %d) | LOG missing %d, doubled %d\n' \
    "$name" "$rows" "$flagged" "$received" "$lost" "$twice" "$more" "$resends" "$held" "$kills_done" "$in_call" "$log_missing" "$log_double"
  [ "$lost" = 0 ] || miss "$name: $lost lost"
  [ "$more" = 0 ] || miss "$name: $more received more than twice"
  [ "$unknown" = 1 ] || [ "$twice" -le "$in_call" ] || miss "$name: $twice received twice, only $in_call kills inside a call"
  [ "$twice" -le "$resends" ] || miss "$name: $twice received twice, $resends resends recorded"
  [ "$log_missing" = 0 ] || miss "$name: $log_missing LOG rows missing"
  [ "$log_double" = 0 ] || miss "$name: $log_double LOG rows doubled"
}

# A program that died of a signal other than the kills made here (a crash).
check_crash() {
  local name="$1" rc="$2"
  case "$rc" in
    0|130|137|143) ;;
    *) [ "$rc" -gt 128 ] && miss "$name: the program died of signal $((rc - 128))" ;;
  esac
}

# A scenario with its own provider delay and queue length; the end stops its simulator and
# puts both back.
begin_scenario() { saved_slow="$slow"; saved_rows="$rows"; slow="$1"; rows="$2"; }
end_scenario() {
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
  slow="$saved_slow"; rows="$saved_rows"
}

run_kill() {
  setup kill
  local k=0 in_call=0
  while [ "$k" -lt "$kills" ] && [ "$(unsent)" != 0 ]; do
    start_app
    # Anywhere from the start-up to a few rows into a batch.
    sleep "$(awk -v r=$RANDOM 'BEGIN{printf "%.2f", 1 + (r % 4000) / 1000}')"
    stop_app
    k=$((k + 1))
    local calling
    calling=$(sqlite3 -batch -noheader "$work/demo/Ulakhan.Outbox.db" \
      "SELECT count(*) FROM outbox WHERE state='calling'" 2>/dev/null || echo 0)
    [ "$calling" -gt 0 ] && in_call=$((in_call + 1))
  done
  start_app
  wait_empty $((rows * 2 + 60)) || echo "kill: the queue did not empty in time" >&2
  stop_app
  report kill "$k" "$in_call"
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
}

# Holds a write transaction for 7 s (past the 5 s busy time-out), every 10 s.
start_locker() {
  ( while true; do
      sleep 3
      { echo "BEGIN IMMEDIATE;"; echo "UPDATE SMS SET KULLANICI=KULLANICI WHERE 1=0;"; sleep 7; echo "ROLLBACK;"; } \
        | sqlite3 -batch "$db" >/dev/null 2>&1
    done ) &
  locker_pid=$!
}

run_lock() {
  setup lock
  start_locker
  start_app
  wait_empty $((rows * 4 + 120)) || echo "lock: the queue did not empty in time" >&2
  stop_app
  kill "$locker_pid" 2>/dev/null; wait "$locker_pid" 2>/dev/null; locker_pid=""
  report lock
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
}

run_missing() {
  setup missing
  local ini="$work/demo/Ulakhan.Ini"
  sed -i 's/^SMS Table Durum Update Table Name=SMS/SMS Table Durum Update Table Name=SMSYOK/' "$ini"
  start_app
  sleep 20
  stop_app
  local sent_while_missing
  sent_while_missing=$(awk -F'\t' '$1=="SMS"' "$work/sim.log" | wc -l)
  echo "missing  update table missing for 20 s: messages sent $sent_while_missing, rows flagged $(sql "SELECT count(*) FROM SMS WHERE DURUM=1")"
  [ "$sent_while_missing" = 0 ] || miss "missing: $sent_while_missing sent while the update table was missing"
  sed -i 's/^SMS Table Durum Update Table Name=SMSYOK/SMS Table Durum Update Table Name=SMS/' "$ini"
  start_app
  wait_empty $((rows * 2 + 60)) || echo "missing: the queue did not empty in time" >&2
  stop_app
  report missing
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
}

run_two() {
  begin_scenario 1000 40
  setup two
  # The second copy: its own folder, the same database file.
  mkdir -p "$work/second"
  cp "$work/demo/ulakhan" "$work/second/ulakhan"
  sed "s|^ConnectionStr=.*|ConnectionStr=Provider=SQLite;Data Source=$db|" "$work/demo/Ulakhan.Ini" \
    >"$work/second/Ulakhan.Ini"
  start_app
  local first="$app_pid"
  "$work/second/ulakhan" >>"$work/second.out" 2>&1 &
  local second=$!
  wait_empty $((rows * 3 + 60)) || echo "two: the queue did not empty in time" >&2
  kill -KILL "$first" "$second" 2>/dev/null; wait "$first" "$second" 2>/dev/null
  app_pid=""
  report two
  end_scenario
}

# start_service DIR LOG: the program as a service in DIR; its pid in svc_pid.
start_service() {
  "$1/ulakhan" --service 2>>"$2" >/dev/null &
  svc_pid=$!
  extra_pids="$extra_pids $svc_pid"
}
# stop_service PID NAME: SIGTERM, then its exit status is judged.
stop_service() {
  kill -TERM "$1" 2>/dev/null
  local rc=0
  wait "$1" 2>/dev/null || rc=$?
  check_crash "$2" "$rc"
}
# wait_for SECONDS COMMAND...: until the command succeeds, at most SECONDS.
wait_for() {
  local limit="$1"; shift
  for _ in $(seq 1 "$limit"); do "$@" && return 0; sleep 1; done
  return 1
}
all_decided() { [ $(( $(sql "SELECT count(*) FROM SMS WHERE DURUM=1") + $(held_count) )) -ge "$rows" ]; }

# slow, garbage, drop: every call's outcome is unknown. Each message goes out twice at most
# (once more after the unknown outcome), is then held back, and the queue behind it is tried.
run_unknown() {
  local name="$1" provider="$2"
  shift 2
  begin_scenario "$([ "$name" = slow ] && echo 7000 || echo 0)" 5
  setup "$name" "$provider" "$@"
  start_service "$work/demo" "$work/service.err"
  wait_for 150 all_decided || echo "$name: not every message was sent or held in time" >&2
  sleep 3  # a further scan must not send any held message again
  stop_service "$svc_pid" "$name"
  local tried
  tried=$(awk -F'\t' '$1=="SMS"{print $5}' "$work/sim.log" | sort -u | wc -l)
  [ "$tried" = "$rows" ] || miss "$name: only $tried of $rows messages were tried"
  [ "$(held_count)" -gt 0 ] || [ "$(unsent)" = 0 ] || miss "$name: rows left unsent without being held"
  report "$name" 0 0 1
  end_scenario
}

# symlink, lockdel: two services on one SQLite queue, each in a folder of its own.
run_pair() {
  local name="$1"
  begin_scenario 1000 40
  setup "$name"
  mkdir -p "$work/second"
  cp "$work/demo/ulakhan" "$work/second/ulakhan"
  local path="$db"
  if [ "$name" = symlink ]; then
    ln -s "$db" "$work/second/hotel-link.db"
    path="$work/second/hotel-link.db"
  fi
  sed "s|^ConnectionStr=.*|ConnectionStr=Provider=SQLite;Data Source=$path|" "$work/demo/Ulakhan.Ini" \
    >"$work/second/Ulakhan.Ini"
  start_service "$work/demo" "$work/first.err"
  local first=$svc_pid
  start_service "$work/second" "$work/second.err"
  local second=$svc_pid deleter=""
  if [ "$name" = lockdel ]; then
    ( while true; do sleep 2; rm -f "$db".*.lock; done ) &
    deleter=$!
    extra_pids="$extra_pids $deleter"
  fi
  wait_empty $((rows * 3 + 60)) || echo "$name: the queue did not empty in time" >&2
  [ -n "$deleter" ] && { kill "$deleter" 2>/dev/null; wait "$deleter" 2>/dev/null; }
  stop_service "$first" "$name"
  stop_service "$second" "$name"
  # Messages the two journals together recorded as resends.
  local second_resends
  second_resends=$(sqlite3 -batch -noheader "$work/second/Ulakhan.Outbox.db" "SELECT count(*) FROM resends" 2>/dev/null || echo 0)
  [ "$second_resends" = 0 ] || echo "$name: the second copy recorded $second_resends resends"
  report "$name"
  end_scenario
}

# A window whose provider cannot be reached shows its error box and nobody clicks; a service
# beside it on the same queue must still send everything.
run_errorbox() {
  begin_scenario 0 20
  kill "$dismiss_pid" 2>/dev/null; wait "$dismiss_pid" 2>/dev/null; dismiss_pid=""
  setup errorbox
  mkdir -p "$work/window"
  cp "$work/demo/ulakhan" "$work/window/ulakhan"
  # The window's copy posts to a port where nothing listens: its first pass ends in a box.
  sed -e "s|^ConnectionStr=.*|ConnectionStr=Provider=SQLite;Data Source=$db|" \
      -e "s|127.0.0.1:[0-9]*|127.0.0.1:9|g" "$work/demo/Ulakhan.Ini" >"$work/window/Ulakhan.Ini"
  "$work/window/ulakhan" >>"$work/window.out" 2>&1 &
  local window=$!
  extra_pids="$extra_pids $window"
  sleep 6  # its first ticks, its box
  start_service "$work/demo" "$work/service.err"
  local svc=$svc_pid
  local sent_in_time=1
  wait_for 40 bash -c "[ \"\$(sqlite3 -batch -noheader '$db' 'SELECT count(*) FROM SMS WHERE DURUM=0')\" = 0 ]" || sent_in_time=0
  echo "errorbox a window with an open error box beside a service: $(sql "SELECT count(*) FROM SMS WHERE DURUM=1") of $rows sent within 40 s"
  [ "$sent_in_time" = 1 ] || miss "errorbox: the service did not send the queue within 40 s"
  stop_service "$svc" errorbox
  kill -KILL "$window" 2>/dev/null; wait "$window" 2>/dev/null
  report errorbox
  end_scenario
  start_dismisser
}

# Rows that cannot be sent, at the head of the queue: each is skipped with one line, the rest
# goes out.
run_nullrow() {
  begin_scenario 0 20
  setup nullrow
  sql "DELETE FROM SMS;
       INSERT INTO SMS (ID, TEL, MESAJ, DURUM) VALUES (1, NULL, 'telefonsuz', 0), (2, '', 'boş telefon', 0),
         (3, 'yok', 'rakamsız', 0), (4, '905321111111', NULL, 0), (5, '905322222222', '', 0);
       WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<$rows)
       INSERT INTO SMS (TEL, MESAJ, DURUM) SELECT printf('90533%07d', i), 'fault-' || i, 0 FROM n;"
  start_service "$work/demo" "$work/service.err"
  wait_for 60 bash -c "[ \"\$(sqlite3 -batch -noheader '$db' 'SELECT count(*) FROM SMS WHERE DURUM=0')\" = 5 ]" \
    || miss "nullrow: the rows behind the unsendable ones were not all sent"
  sleep 3  # more scans: still one line per bad row
  stop_service "$svc_pid" nullrow
  local told
  told=$(grep -c "atlandı: anahtar [1-5]," "$work/service.err" || true)
  echo "nullrow  5 unsendable rows at the head: lines about them $told (one each), still unsent $(unsent)"
  [ "$told" = 5 ] || miss "nullrow: $told lines about the 5 unsendable rows (want 5)"
  [ "$(sql "SELECT count(*) FROM SMS WHERE ID<=5 AND DURUM=0")" = 5 ] || miss "nullrow: an unsendable row was marked"
  sql "DELETE FROM SMS WHERE ID<=5"
  report nullrow
  end_scenario
}

# SIGHUP (a closed terminal) at random moments while a slow provider answers: the service
# finishes the row under way and ends; started again, it sends the rest.
run_sighup() {
  begin_scenario 1500 30
  setup sighup
  local n=0
  while [ "$n" -lt 10 ] && [ "$(unsent)" != 0 ]; do
    start_service "$work/demo" "$work/service.err"
    sleep "$(awk -v r=$RANDOM 'BEGIN{printf "%.2f", 1.5 + (r % 3000) / 1000}')"
    kill -HUP "$svc_pid" 2>/dev/null
    local rc=0
    wait "$svc_pid" 2>/dev/null || rc=$?
    [ "$rc" = 0 ] || miss "sighup: the service ended with status $rc after SIGHUP (want 0)"
    n=$((n + 1))
  done
  start_service "$work/demo" "$work/service.err"
  wait_empty $((rows * 3 + 60)) || echo "sighup: the queue did not empty in time" >&2
  stop_service "$svc_pid" sighup
  report sighup "$n" 0
  end_scenario
}

# The operator types a new row while the window scans: half a row must never go out.
run_typing() {
  begin_scenario 0 3
  setup typing
  start_app
  wait_empty 60 || miss "typing: the first rows were not sent"
  local win="" w width phone=905559998877 text="Sayin misafirimiz, odaniz hazir"
  for w in $(xdotool search --onlyvisible --name '^ulakhan$' 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { split($2, g, "x"); print g[1] }')
    [ "${width:-0}" -gt 600 ] && win="$w"
  done
  if [ -z "$win" ]; then
    miss "typing: no main window"
  else
    xdotool windowfocus --sync "$win"
    xdotool key --window "$win" F2  # Yeni: a new row, sending stopped
    sleep 0.5
    xdotool key Right
    xdotool type --delay 20 "$phone"
    # Sending started again with the row half typed ("Gönderimi Başlat" in the ribbon).
    xdotool mousemove --window "$win" 272 63 click 1
    sleep 5
    local early
    early=$(awk -F'\t' -v p="$phone" '$1=="SMS" && $4==p' "$work/sim.log" | wc -l)
    [ "$early" = 0 ] || miss "typing: $early messages went out while the row was being typed"
    xdotool windowfocus --sync "$win"
    xdotool key Tab
    xdotool type --delay 20 "$text"
    xdotool key Return ctrl+F2
    local got=""
    for _ in $(seq 1 30); do
      got=$(awk -F'\t' -v p="$phone" '$1=="SMS" && $4==p {print $5}' "$work/sim.log")
      [ -n "$got" ] && break
      sleep 0.5
    done
    sleep 3
    got=$(awk -F'\t' -v p="$phone" '$1=="SMS" && $4==p {print $5}' "$work/sim.log")
    echo "typing   sent while half typed: $early; after saving: $(printf '%s' "$got" | grep -c '') message(s): '$got'"
    [ "$got" = "$text" ] || miss "typing: after saving, the provider got '$got'"
    rows=4
  fi
  stop_app
  report typing
  end_scenario
}

# set_scan KEY VALUE: a key of [Tarama] in the demo's settings, replaced or added.
set_scan() {
  local ini="$work/demo/Ulakhan.Ini"
  if grep -q "^$1=" "$ini"; then sed -i "s|^$1=.*|$1=$2|" "$ini"
  else sed -i "s|^\[Tarama\]\$|[Tarama]\n$1=$2|" "$ini"; fi
}

run_campaign() {
  begin_scenario 0 120
  setup campaign
  sql "UPDATE SMS SET SMSTUR='KAMPANYA'"
  set_scan "Gönderim Arası Bekleme (ms)" 500
  set_scan "Öncelikli Mesaj Türleri" "CIN, VIP*"
  start_service "$work/demo" "$work/service.err"
  sleep 4
  local n=0 late=0 worst=0 i queued got lat kind
  for i in $(seq 1 10); do
    kind=$([ $((i % 2)) = 0 ] && echo "vip-giriş" || echo "cin")
    sql "INSERT INTO SMS (TEL, MESAJ, DURUM, SMSTUR) VALUES (printf('90555%07d', $i), 'acil-$i', 0, '$kind')"
    queued=$(date +%s.%N)
    got=""
    for _ in $(seq 1 100); do
      grep -q "	acil-$i\$" "$work/sim.log" && { got=$(date +%s.%N); break; }
      sleep 0.05
    done
    n=$((n + 1))
    if [ -z "$got" ]; then late=$((late + 1)); worst=99
    else
      lat=$(awk -v a="$queued" -v b="$got" 'BEGIN { printf "%.2f", b - a }')
      worst=$(awk -v a="$worst" -v b="$lat" 'BEGIN { print (b > a) ? b : a }')
      awk -v l="$lat" 'BEGIN { exit !(l > 2.0) }' && late=$((late + 1))
    fi
    sleep 3
  done
  local behind
  behind=$(sql "SELECT count(*) FROM SMS WHERE DURUM=0 AND SMSTUR='KAMPANYA'")
  rows=$((rows + n))
  wait_empty $((rows * 2 + 60)) || echo "campaign: the queue did not empty in time" >&2
  stop_service "$svc_pid" campaign
  echo "campaign $n urgent rows during a campaign of $((rows - n)) at 500 ms: worst $worst s (bound 2 s: 1 s scans + 1 s), late $late; campaign rows still queued when the last urgent one went: $behind"
  [ "$late" = 0 ] || miss "campaign: $late urgent rows later than 2 s (worst $worst s)"
  [ "$behind" -gt 0 ] || miss "campaign: the campaign ended before the urgent rows were tried (make it longer)"
  report campaign
  end_scenario
}

run_fastkill() {
  begin_scenario 0 6000
  setup fastkill
  set_scan "Gönderim Arası Bekleme (ms)" 0
  local k=0 in_call=0 calling
  while [ "$k" -lt 12 ] && [ "$(unsent)" != 0 ]; do
    start_service "$work/demo" "$work/service.err"
    sleep "$(awk -v r=$RANDOM 'BEGIN{printf "%.2f", 0.5 + (r % 1500) / 1000}')"
    kill -KILL "$svc_pid" 2>/dev/null; wait "$svc_pid" 2>/dev/null
    k=$((k + 1))
    calling=$(sqlite3 -batch -noheader "$work/demo/Ulakhan.Outbox.db" \
      "SELECT count(*) FROM outbox WHERE state='calling'" 2>/dev/null || echo 0)
    [ "$calling" -gt 0 ] && in_call=$((in_call + 1))
  done
  start_service "$work/demo" "$work/service.err"
  wait_empty 120 || echo "fastkill: the queue did not empty in time" >&2
  stop_service "$svc_pid" fastkill
  report fastkill "$k" "$in_call"
  end_scenario
}

start_dismisser
run_one() {
  case "$1" in
    kill) run_kill ;;
    lock) run_lock ;;
    missing) run_missing ;;
    two) run_two ;;
    slow) run_unknown slow post-form ;;
    garbage) run_unknown garbage fastapi --garbage ;;
    drop) run_unknown drop post-form --drop ;;
    symlink|lockdel) run_pair "$1" ;;
    errorbox) run_errorbox ;;
    nullrow) run_nullrow ;;
    sighup) run_sighup ;;
    typing) run_typing ;;
    campaign) run_campaign ;;
    fastkill) run_fastkill ;;
    *) echo "fault_run: unknown scenario $1" >&2; exit 2 ;;
  esac
}
if [ "$scenario" = all ]; then
  for s in kill lock missing two slow garbage drop symlink lockdel errorbox nullrow sighup typing campaign fastkill; do run_one "$s"; done
else
  for s in ${scenario//,/ }; do run_one "$s"; done
fi
if [ "$failed" = 0 ]; then
  echo "targets met"
else
  printf 'target missed: %s\n' "${misses[@]}"
fi
exit "$failed"
