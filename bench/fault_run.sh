#!/usr/bin/env bash
# Fault run: the real program sends a queue of a few hundred rows through the provider
# simulator while faults are made, and the outcome is counted message by message.
#   fault_run.sh --ulakhan EXE --sim EXE --prepare SCRIPT [--rows N] [--kills N]
#                [--slow-ms MS] [--scenario all|kill|lock|missing|two] [--keep]
# Scenarios:
#   kill     the program is killed (SIGKILL) at random moments and started again until the
#            queue is empty; a provider that takes --slow-ms per call makes many kills fall
#            inside a call
#   lock     another program holds a write lock on the database past the busy time-out,
#            again and again, while the queue is sent
#   missing  the update table named in the settings does not exist; then it is fixed
#   two      two copies of the program (two folders, as on two front-office PCs) send from
#            the same queue at once, with a provider that takes a second per message
# Per scenario it prints: rows, rows flagged sent, messages lost (flagged, never received),
# messages received twice, resends the program recorded, kills (and how many fell inside a
# provider call), hotel LOG rows missing or doubled.
# Target: nothing lost; nothing received twice except where a kill fell inside a provider
# call (at most one resend per such kill, each recorded).
# Needs Xvfb, xdotool and sqlite3 (scripts/packages.txt). Exit 1 when a target is missed.
set -uo pipefail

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
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "fault_run: unknown argument $1" >&2; exit 2 ;;
  esac
done
for f in "$ulakhan" "$sim" "$prepare"; do
  [ -x "$f" ] || { echo "fault_run: $f is missing (give --ulakhan, --sim and --prepare)" >&2; exit 2; }
done
for c in Xvfb xdotool sqlite3; do
  command -v "$c" >/dev/null || { echo "fault_run: $c is not installed" >&2; exit 2; }
done

top="$(mktemp -d)"
display=$((200 + $$ % 500))
Xvfb ":$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
unset QT_QPA_PLATFORM http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
sim_pid="" app_pid="" dismiss_pid="" locker_pid=""
cleanup() {
  for p in $app_pid $locker_pid $dismiss_pid $sim_pid; do kill -KILL "$p" 2>/dev/null; done
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ "$keep" = 1 ]; then echo "work folders kept under $top"; else rm -rf "$top"; fi
}
trap cleanup EXIT
sleep 0.5

failed=0
sql() { sqlite3 -batch -noheader "$db" "$@"; }

# Message boxes (the error of a tick, a failed write) wait for a click that nobody makes
# here: they are confirmed as they come, as an operator would.
start_dismisser() {
  ( while true; do
      for w in $(xdotool search --name '^ulakhan$' 2>/dev/null); do
        xdotool key --window "$w" Return 2>/dev/null
      done
      sleep 1
    done ) &
  dismiss_pid=$!
}

# A fresh demo folder with `rows` queued messages, each with a text of its own.
setup() {
  local name="$1"
  work="$top/$name"
  mkdir -p "$work"
  "$sim" --port 0 --port-file "$work/port" --log "$work/sim.log" --slow-ms "$slow" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  "$prepare" --dir "$work/demo" --port "$(cat "$work/port")" --provider post-form --exe "$ulakhan" \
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

report() {
  local name="$1" kills_done="${2:-0}" in_call="${3:-0}"
  local flagged lost twice received resends log_missing log_double
  flagged=$(sql "SELECT count(*) FROM SMS WHERE DURUM=1")
  # Texts the simulator accepted, one line each: "SMS <provider> <id> <number> <text>".
  awk -F'\t' '$1=="SMS"{print $5}' "$work/sim.log" | sort | uniq -c | awk '{print $2"\t"$1}' >"$work/received.tsv"
  received=$(wc -l <"$work/received.tsv")
  twice=$(awk -F'\t' '$2>1' "$work/received.tsv" | wc -l)
  sql "SELECT MESAJ FROM SMS WHERE DURUM=1" | sort >"$work/flagged.txt"
  cut -f1 "$work/received.tsv" | sort >"$work/received.txt"
  lost=$(comm -23 "$work/flagged.txt" "$work/received.txt" | wc -l)
  resends=$(sqlite3 -batch -noheader "$work/demo/Ulakhan.Outbox.db" "SELECT count(*) FROM resends" 2>/dev/null || echo 0)
  log_missing=$(sql "SELECT count(*) FROM SMS WHERE DURUM=1 AND CAST(ID AS TEXT) NOT IN (SELECT KAYITNO FROM LOG)")
  log_double=$(sql "SELECT count(*) FROM (SELECT KAYITNO FROM LOG GROUP BY KAYITNO HAVING count(*)>1)")
  printf '%-8s rows %4d | flagged %4d | received %4d | lost %d | received twice %d | resends recorded %d | kills %d (inside a call %d) | LOG missing %d, doubled %d\n' \
    "$name" "$rows" "$flagged" "$received" "$lost" "$twice" "$resends" "$kills_done" "$in_call" "$log_missing" "$log_double"
  [ "$lost" = 0 ] || failed=1
  [ "$twice" -le "$in_call" ] || failed=1
  [ "$twice" -le "$resends" ] || failed=1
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
  [ "$sent_while_missing" = 0 ] || failed=1
  sed -i 's/^SMS Table Durum Update Table Name=SMSYOK/SMS Table Durum Update Table Name=SMS/' "$ini"
  start_app
  wait_empty $((rows * 2 + 60)) || echo "missing: the queue did not empty in time" >&2
  stop_app
  report missing
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
}

run_two() {
  local saved_slow="$slow" saved_rows="$rows"
  slow=1000
  rows=40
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
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
  slow="$saved_slow"
  rows="$saved_rows"
}

start_dismisser
case "$scenario" in
  kill) run_kill ;;
  lock) run_lock ;;
  missing) run_missing ;;
  two) run_two ;;
  all) run_kill; run_lock; run_missing; run_two ;;
  *) echo "fault_run: unknown scenario $scenario" >&2; exit 2 ;;
esac
exit "$failed"
