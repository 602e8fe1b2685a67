# Stage: ulakhan.exe --service under Wine's service manager (its sc, net and services.exe).
#
# What Wine cannot show, and what stands in for it here:
# - the Event Log: Wine keeps no log and has no viewer; its ReportEventW writes each entry to
#   its debug channel "eventlog" (error as err:, warning as warn:, information as trace:), so
#   the service runs with WINEDEBUG=+eventlog and the entries are read from that trace;
# - account rights and ACLs: every Wine process is the one Unix user, and a file's rights are
#   made from its Unix owner and mode, so no folder is "administrators only" and
#   --install-service rightly refuses every folder here. The refusal is checked; the service
#   is then registered with Wine's own sc (the registration code itself runs in the unit test
#   ServiceRegistration under Wine, against the same service manager);
# - recovery actions: Wine's service manager takes them without keeping or running them, so
#   "no restart after status 2" is seen only as a service that stays stopped;
# - shutdown and preshutdown: Wine sends neither to services; they take the stop's path.
# The wineserver runs persistent meanwhile: without a user process left, Wine ends its system
# processes (services.exe and the services it runs) three seconds later.

svc_query() { wine sc query Ulakhan 2>/dev/null | tr -d '\r'; }
svc_state() { svc_query | awk '/STATE/ {print $3; exit}'; }
# Waits up to $2 seconds for the service's state number $1.
svc_wait_state() {
  local _
  for _ in $(seq $(($2 * 2))); do
    [ "$(svc_state)" = "$1" ] && return 0
    sleep 0.5
  done
  return 1
}
# The Event Log's entries so far, as Wine's trace has them (Turkish letters as \x escapes).
svc_events() { grep -a 'eventlog:ReportEventW L"' "$svc_log" 2>/dev/null || true; }
# Messages the simulators received since this stage began, phone and text, one line each (the
# demo queue writes to one phone twice, with two texts).
svc_phones() {
  { tail -n +"$((svc_sim_base + 1))" "$WORK/sim.log"; cat "$svc_dir/slow.log" 2>/dev/null || true; } |
    awk -F'\t' '$1 == "SMS" {print $4 "\t" $5}'
}

test_windows_service() {
  svc_dir="$WORK/service"
  svc_log="$svc_dir/services.log"
  svc_sim_base=$(wc -l < "$WORK/sim.log" 2>/dev/null || echo 0)
  mkdir -p "$svc_dir"
  (cd "$svc_dir" && unzip -q "$WIN_ZIP")
  local app="$svc_dir/Ulakhan" exe out rc
  "$ROOT/scripts/demo/prepare" --dir "$svc_dir/demo" --port "$port" --provider fastapi --interval 2 >/dev/null
  cp "$svc_dir/demo/Ulakhan.Ini" "$svc_dir/demo/ulakhan-demo.db" "$app/"
  local db="$app/ulakhan-demo.db" ini="$app/Ulakhan.Ini"
  local good_ini
  good_ini="$(cat "$ini")"
  sql() { sqlite3 -batch -noheader "$db" "$@"; }
  exe="$(winpath "$app/ulakhan.exe")"
  # The service's processes get their environment from the registry: the trace of the Event
  # Log is switched on there, before the service manager makes that environment.
  wineserver -k 2>/dev/null || true
  wineserver -w
  wine reg add 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v WINEDEBUG \
    /d '-all,+eventlog' /f >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p
  wine wineboot >"$svc_log" 2>&1 || true
  # What an earlier run may have left.
  wine net stop Ulakhan >/dev/null 2>&1 || true
  wine sc delete Ulakhan >/dev/null 2>&1 || true

  # The message table that the Event Log's viewer would show the entries with.
  if x86_64-w64-mingw32-windres -i "$app/ulakhan.exe" -O rc 2>/dev/null |
       grep -q '0x3L       , 0x40000001L, 0x40000001L, 0x28L      , 0x80000002L, 0x80000002L, 0x34L      , 0xc0000003L'; then
    pass "ulakhan.exe carries the Event Log's message table (information, warning, error)"
  else
    fail "ulakhan.exe has no message table for the Event Log"
  fi

  # A folder that others than the administrators may change is no place for a service.
  out="$(cd "$app" && wine ulakhan.exe --install-service 2>&1)" && rc=0 || rc=$?
  if [ "$rc" = 1 ] && grep -q "Hizmet kurulmadı: programın klasörünü yöneticilerden başkaları da değiştirebiliyor" <<<"$out" &&
     grep -qF "$(winpath "$app")" <<<"$out" && ! svc_query | grep -q SERVICE_NAME; then
    pass "--install-service refuses a folder that others than the administrators can change (here Wine's user), names it, registers nothing"
  else
    fail "--install-service in a folder others can change: exit $rc: $out"
  fi

  wine sc create Ulakhan binpath= "\"$exe\" --service" start= auto displayname= "Ulakhan SMS" >/dev/null 2>&1 || true
  wine sc failure Ulakhan reset= 86400 actions= restart/5000/restart/10000/restart/60000 >/dev/null 2>&1 || true
  out="$(wine net start Ulakhan 2>&1)" && rc=0 || rc=$?
  if [ "$rc" = 0 ] && svc_wait_state 4 10; then
    pass "net start: the service runs (its working folder its own: Z: paths of the settings in the log)"
  else
    fail "net start: exit $rc, state $(svc_state): $out"
  fi

  # The commands beside a running service, while it sends: the journal and the database shared.
  local cmd_fail=0 i
  for i in 1 2 3; do
    for c in --status --held "--report"; do
      out="$(cd "$app" && wine ulakhan.exe $c 2>&1)" || { cmd_fail=1; echo "$c: $out"; }
    done
  done
  # The operator's decisions on held-back messages: none is held, and --mark-sent may find the
  # queue taken by the service's pass; either way a clear refusal.
  out="$(cd "$app" && wine ulakhan.exe --release 999999 2>&1)" && rc=0 || rc=$?
  [ "$rc" = 1 ] && grep -q "anahtarlı bekletilen bir mesaj yok" <<<"$out" || { cmd_fail=1; echo "--release: $rc: $out"; }
  out="$(cd "$app" && wine ulakhan.exe --mark-sent 999999 2>&1)" && rc=0 || rc=$?
  [ "$rc" = 1 ] && grep -qE "anahtarlı bekletilen bir mesaj yok|başka bir Ulakhan gönderim yapıyor" <<<"$out" ||
    { cmd_fail=1; echo "--mark-sent: $rc: $out"; }
  local done_query="SELECT (SELECT count(*) FROM SMS WHERE SMSTUR='UCUS') > 0
    AND (SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV'
         AND (DURUM IS NOT 1 OR COALESCE(OPERATORSMSRESULT,'')<>'1'))=0"
  local sent=0
  for _ in $(seq 90); do
    [ "$(sql "$done_query" 2>/dev/null)" = 1 ] && { sent=1; break; }
    sleep 1
  done
  local rows received twice
  rows=$(sql "SELECT count(*) FROM SMS WHERE KULLANICI IS NOT 'ARSIV'")
  received=$(svc_phones | wc -l)
  twice=$(svc_phones | sort | uniq -d | wc -l)
  if [ "$sent" = 1 ] && [ "$received" = "$rows" ] && [ "$twice" = 0 ] &&
     [ "$(sql "SELECT count(*) FROM LOG WHERE ISLEM='SMSGONDER'")" = "$rows" ]; then
    pass "the service sent the demo queue through the simulator: $rows messages, each once, a LOG row each; delivery states stored"
  else
    fail "the service's sending: $rows rows, $received received ($twice twice), done: $sent"
  fi
  out="$(cd "$app" && wine ulakhan.exe --status 2>&1)" && rc=0 || rc=$?
  if [ "$cmd_fail" = 0 ] && [ "$rc" = 0 ] && grep -q "Gönderilmemiş: *0" <<<"$out"; then
    pass "--status, --held, --report, --release and --mark-sent beside the running service (SQLite's locks under Wine), 11 runs while it sent"
  else
    fail "commands beside the service: exit $rc: $out"
  fi
  local info_sent
  info_sent=$(svc_events | grep -c 'trace:eventlog:ReportEventW L"G\\00f6nderildi: anahtar' || true)
  if [ "$info_sent" = "$rows" ] && svc_events | grep -q 'trace:eventlog:ReportEventW L"Ulakhan hizmeti ba'; then
    pass "the Event Log got one information entry per message sent ($info_sent)"
  else
    fail "Event Log entries for sent messages: $info_sent of $rows"
    svc_events | tail -5
  fi
  wine net stop Ulakhan >/dev/null 2>&1 || true
  svc_wait_state 1 30 || fail "net stop left the service in state $(svc_state)"

  # Stopped during a slow provider call: the row under way finishes and is marked, nothing
  # after it starts; started again, the rest goes, each once.
  "$SIM" --port 0 --port-file "$svc_dir/slow.port" --log "$svc_dir/slow.log" --slow-ms 6000 >"$svc_dir/slow.out" 2>&1 &
  local slow_pid=$!
  # Also when the stage ends early: a simulator left running would keep the harness waiting.
  cleanup_hooks+=("kill $slow_pid 2>/dev/null")
  for _ in $(seq 100); do [ -s "$svc_dir/slow.port" ] && break; sleep 0.05; done
  sed -i "s#127.0.0.1:$port/#127.0.0.1:$(cat "$svc_dir/slow.port")/#" "$ini"
  local p
  for p in 905550000001 905550000002 905550000003; do
    sql "INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('$p', 'Durdurma denemesi $p', 0)"
  done
  wine sc start Ulakhan >/dev/null 2>&1 || true
  local pending="" q
  for _ in $(seq 40); do
    q="$(svc_query)"
    if grep -q "START_PENDING" <<<"$q"; then
      pending+="$(awk '/CHECKPOINT/ {print $3}' <<<"$q") "
      grep -q "WAIT_HINT *: 0xafc8" <<<"$q" || pending+="(hint?) "
    elif grep -q "RUNNING" <<<"$q"; then
      break
    fi
    sleep 0.5
  done
  if [ "$(svc_state)" = 4 ] && [ "$(wc -w <<<"$pending")" -ge 3 ] && [ "${pending%% *}" != "${pending% }" ] &&
     ! grep -q "hint?" <<<"$pending"; then
    pass "start-pending with rising check points (${pending% }) and a 45 s wait hint while the first row's call ran, then running"
  else
    fail "start: check points '${pending}', state $(svc_state)"
  fi
  sleep 1.5  # the second row's call is under way now, for six seconds
  wine sc stop Ulakhan >/dev/null 2>&1 || true
  local stopping=""
  for _ in $(seq 60); do
    q="$(svc_query)"
    grep -q "STOP_PENDING" <<<"$q" && stopping+="$(awk '/CHECKPOINT/ {print $3}' <<<"$q") "
    grep -q "STOPPED" <<<"$q" && break
    sleep 0.5
  done
  local marked slow_got
  marked=$(sql "SELECT count(*) FROM SMS WHERE TEL LIKE '90555000000%' AND DURUM=1")
  slow_got=$(awk -F'\t' '$1 == "SMS"' "$svc_dir/slow.log" | wc -l)
  if svc_query | grep -q "WIN32_EXIT_CODE *: 0 " && [ -n "$stopping" ] && [ "$marked" = 2 ] && [ "$slow_got" = 2 ] &&
     svc_events | grep -q 'SERVICE_CONTROL_STOP al\\0131nd\\0131; g\\00f6nderim i\\015flenen sat\\0131rdan sonra bitecek'; then
    pass "sc stop during a slow call: stop-pending (check points ${stopping% }), the row under way marked, the next not started, exit 0"
  else
    fail "stop during a slow call: stop-pending '$stopping', $marked marked, $slow_got received: $(svc_query | grep -E 'STATE|EXIT' | tr -s ' ')"
  fi
  kill "$slow_pid" 2>/dev/null || true
  printf '%s\n' "$good_ini" >"$ini"
  wine net start Ulakhan >/dev/null 2>&1 || true
  for _ in $(seq 30); do
    [ "$(sql "SELECT count(*) FROM SMS WHERE TEL LIKE '90555000000%' AND DURUM=0")" = 0 ] && break
    sleep 1
  done
  wine net stop Ulakhan >/dev/null 2>&1 || true
  local each
  each=$(svc_phones | grep -c '^90555000000' || true)
  twice=$(svc_phones | sort | uniq -d | wc -l)
  if [ "$each" = 3 ] && [ "$twice" = 0 ] &&
     [ "$(sql "SELECT count(*) FROM SMS WHERE TEL LIKE '90555000000%' AND DURUM=1")" = 3 ]; then
    pass "started again, the rest was sent: 0 lost, 0 twice (simulators' logs and the database)"
  else
    fail "after the restart: $each of 3 received, $twice messages twice"
  fi

  # A database out of reach: the service waits for it running, so a stop reaches it.
  sed -i 's#^ConnectionStr=.*#ConnectionStr=Provider=SQLite;Data Source=yok\\hotel.db#' "$ini"
  wine sc start Ulakhan >/dev/null 2>&1 || true
  svc_wait_state 4 20 || true
  sleep 1
  wine sc stop Ulakhan >/dev/null 2>&1 || true
  if svc_wait_state 1 10 && svc_query | grep -q "WIN32_EXIT_CODE *: 0 " &&
     svc_events | grep -q 'warn:eventlog:ReportEventW L"Veritaban\\0131na ba\\011flan\\0131lamad\\0131'; then
    pass "a database out of reach: a warning in the Event Log, the service running and stoppable at once"
  else
    fail "waiting for the database: $(svc_query | grep -E 'STATE|EXIT' | tr -s ' ')"
  fi

  # Settings that make sending impossible: an error entry that names the setting, exit 2,
  # and no start again.
  local cases=(
    "s#^SMS Password=.*#SMS Password=#|parola bo\\015f  \\2192 ayar: [SMS] SMS Password"
    "s#^ConnectionStr=.*#ConnectionStr=#|FAIL  Veritaban\\0131: Ba\\011flant\\0131 tan\\0131m\\0131 tan\\0131nmad\\0131"
    "s#^ConnectionStr=.*#ConnectionStr=Provider=MSDASQL.1;Data Source=ULAKHAN_YOK;#|ULAKHAN_YOK\\\" bu bilgisayarda"
    "s#^FastApi=.*#FastApi=http://fastapi.turkcell.invalid/FastApi.asmx#|yer tutucu bir adres"
  )
  local c edit says before after
  for c in "${cases[@]}"; do
    edit="${c%%|*}" says="${c#*|}"
    printf '%s\n' "$good_ini" >"$ini"
    sed -i "$edit" "$ini"
    before=$(svc_events | grep "err:eventlog" | grep -cF -- "$says" || true)
    wine sc start Ulakhan >/dev/null 2>&1 || true
    svc_wait_state 1 30 || true
    sleep 7  # past the first restart's five seconds
    q="$(svc_query)"
    after=$(svc_events | grep "err:eventlog" | grep -cF -- "$says" || true)
    if grep -q "STATE *: 1 " <<<"$q" && grep -q "WIN32_EXIT_CODE *: 1066 " <<<"$q" &&
       grep -q "SERVICE_EXIT_CODE *: 2 " <<<"$q" && [ "$after" -gt "$before" ]; then
      pass "settings error ($edit): an error entry naming it, exit 2 as the service's own code, still stopped 7 s later"
    else
      fail "settings error ($edit): $(grep -E 'STATE|EXIT' <<<"$q" | tr -s ' ' | paste -sd' ')"
      svc_events | grep "err:eventlog" | tail -3
    fi
  done

  # --uninstall-service stops the running service (the row under way first) and takes it out;
  # the data beside the program stays.
  printf '%s\n' "$good_ini" >"$ini"
  wine net start Ulakhan >/dev/null 2>&1 || true
  out="$(cd "$app" && wine ulakhan.exe --uninstall-service 2>&1)" && rc=0 || rc=$?
  if [ "$rc" = 0 ] && grep -q "Hizmet kaldırıldı: Ulakhan" <<<"$out" && ! svc_query | grep -q SERVICE_NAME &&
     [ -f "$ini" ] && [ -f "$app/Ulakhan.Outbox.db" ] && [ -f "$db" ]; then
    pass "--uninstall-service stopped and removed the service; settings, journal and database stay"
  else
    fail "--uninstall-service: exit $rc: $out"
  fi
  out="$(cd "$app" && wine ulakhan.exe --uninstall-service 2>&1)" && rc=0 || rc=$?
  [ "$rc" = 0 ] && grep -q "kurulu değil" <<<"$out" && pass "--uninstall-service again: nothing to remove, exit 0" ||
    fail "--uninstall-service again: exit $rc: $out"

  wine reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v WINEDEBUG /f >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
}
