#!/usr/bin/env bash
# The application's run command as a person uses it, twice on one home: each run shows on the terminal only the
# ports, the screenshot's path and warnings (the INFO log goes to the home's log file), "alerta" typed into its
# input reaches the back end, the device is told and synchronises, and the new alert is in the KOLVA database;
# the second run meets the back end on the same ports and its "alerta" reaches the device too.
# usage: RunCommandTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
src=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
home="$work/home"
kolva="$home/Documents/KOLVA1_0.cvl"
sql="$build/tools/sqlshell/kolvaet-sql"
run_pid=

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/run*.out "$work"/run*.err "$home/Library/Logs/kolvaet-demo-server.log"; do
    [[ -f "$f" ]] && { echo "--- $f (end)"; tail -n 25 "$f"; }
  done >&2
  [[ -n "$run_pid" ]] && kill "$run_pid" 2>/dev/null
  exit 1
}

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local limit=$1
  shift
  for _ in $(seq 1 "$limit"); do
    "$@" && return 0
    kill -0 "$run_pid" 2>/dev/null || return 1
    sleep 1
  done
  return 1
}

# Whether the file holds a line matching the pattern after its first $2 lines.
logged_since() {
  tail -n +"$(($2 + 1))" "$1" | grep -q "$3"
}

new_alerts() {
  "$sql" -list "$kolva" <<<"SELECT count(*) FROM kolva_1_0_alert_active WHERE \"d\" LIKE 'Nueva alerta%';" 2>/dev/null |
    tail -n 1
}

# One run: started with its input on a pipe this script holds, "alerta" typed once the front page shows, the
# new alert awaited in the database, then the application closed.
one_run() {
  local n=$1 expected=$2
  mkfifo "$work/in$n"
  KOLVAET_BUILD_DIR="$build" KOLVAET_HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$src/scripts/run.sh" --quit-after 900 <"$work/in$n" >"$work/run$n.out" 2>"$work/run$n.err" &
  run_pid=$!
  exec 5>"$work/in$n"
  wait_for 600 grep -q '^kolvaet-app: front page screenshot: ' "$work/run$n.out" ||
    fail "run $n: no front page screenshot"
  # The device has talked to the back end since this start: it is connected to this run's server.
  wait_for 300 logged_since "$home/Library/Logs/kolvaet-demo-server.log" "$log_lines" "\(from\|with\) device " ||
    fail "run $n: the device did not reach the back end"
  # The database is the application's while it runs: the alert is looked for once it has synchronised the
  # alerts' group that the back end named and has closed.
  local app_lines server_lines
  app_lines=$(wc -l <"$home/Library/Logs/kolvaet-app.log")
  server_lines=$(wc -l <"$home/Library/Logs/kolvaet-demo-server.log")
  echo alerta >&5
  wait_for 300 logged_since "$home/Library/Logs/kolvaet-demo-server.log" "$server_lines" \
    "^synchronisation of .*SyncGrpAlertActive" ||
    fail "run $n: the device did not synchronise the alerts after alerta"
  wait_for 300 logged_since "$home/Library/Logs/kolvaet-app.log" "$app_lines" "^Fin Sincronización" ||
    fail "run $n: the alerts' synchronisation did not end"
  exec 5>&-
  local app
  app=$(pgrep -P "$run_pid" -x kolvaet-app || true)
  [[ -n "$app" ]] && kill -TERM "$app"
  wait "$run_pid"
  run_pid=
  [[ "$(new_alerts)" == "$expected" ]] || fail "run $n: expected $expected new alerts, found $(new_alerts)"
  # The terminal: the ports and warnings only; the log file has the rest.
  grep -q '^messaging port [0-9]' "$work/run$n.err" || fail "run $n: no messaging port on the terminal"
  if grep -E '\[(INFO|DEBUG)\]' "$work/run$n.err" >/dev/null; then fail "run $n: INFO lines on the terminal"; fi
  if grep -v '^kolvaet-app: ' "$work/run$n.out" | grep -q .; then fail "run $n: other output than the screenshot"; fi
  grep -q '\[INFO\]' "$home/Library/Logs/kolvaet-app.log" || fail "run $n: the log file has no INFO lines"
  grep ' port ' "$work/run$n.err" >"$work/ports$n"
}

log_lines=0
one_run 1 1
log_lines=$(wc -l <"$home/Library/Logs/kolvaet-demo-server.log")
one_run 2 2
cmp -s "$work/ports1" "$work/ports2" || fail "the second run's ports differ: $(cat "$work/ports1" "$work/ports2")"
echo "run command: two runs on one home met the same ports; alerta reached the KOLVA database each time"
