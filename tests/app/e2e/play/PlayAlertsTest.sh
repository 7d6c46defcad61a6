#!/usr/bin/env bash
# The alert tab played by the built program through scripts/run.sh ("kolvaet-app-demo --play alerts") on one home
# started twice: the first start synchronises and plays the list; the second answers and closes a critical alert,
# opens the high alerts and Bar Sol's history, and waits for a new alert, which "alerta" typed into run.sh's input
# brings from the back end. Checked: the outcome lines and the pictures (only for being PNG files).
# usage: PlayAlertsTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
sequence=alerts

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

outcome() { play_outcome "$sequence" "$1" "$2"; }

play_run pdv-list "$home" first || fail "the first start ended with status $?"
play_finished pdv-list first

# The second start reads run.sh's input from a pipe; "alerta" is typed once the play waits for it.
rm -rf "$home/screens"
input="$work/input"
mkfifo "$input"
(
  for _ in $(seq 1 6000); do
    grep -q "^kolvaet-app: play $sequence: waiting for a new alert$" "$work/second.out" 2>/dev/null && break
    sleep 0.1
  done
  echo alerta
  # Kept open until the run ends, so that run.sh's reader does not see the end of its input early.
  while kill -0 "$$" 2>/dev/null && ! grep -q "^kolvaet-app: play $sequence: \(done\|failed\)" "$work/second.out"; do
    sleep 0.2
  done
) >"$input" &
typist=$!
KOLVAET_BUILD_DIR="$build" KOLVAET_HOME="$home" QT_QPA_PLATFORM=offscreen \
  "$src/scripts/run.sh" --play "$sequence" <"$input" >"$work/second.out" 2>"$work/second.err"
status=$?
kill "$typist" 2>/dev/null
wait "$typist" 2>/dev/null
[[ $status -eq 0 ]] || fail "the second start ended with status $status"
play_finished "$sequence" second

badge=$(outcome second "badge: ")
[[ "$badge" =~ ^badge:\ [1-9][0-9]*$ ]] || fail "second: the badge: ${badge:-nothing}"
priorities=$(outcome second "priorities: ")
for p in "Prioridad Crítica" "Prioridad Alta" "Prioridad Media" "Prioridad Baja"; do
  [[ "$priorities" == *"$p "* ]] || fail "second: no \"$p\" in ${priorities:-nothing}"
done
[[ "$(outcome second "detail: ")" == "detail: Alerta"* ]] || fail "second: the detail: $(outcome second "detail: ")"
[[ -n "$(outcome second "closed: ")" ]] || fail "second: no alert was closed"
[[ "$(outcome second "list: ")" == "list: Prioridad Alta, "* ]] || fail "second: the list: $(outcome second "list: ")"
[[ "$(outcome second "history: ")" == "history: 12 months" ]] || fail "second: $(outcome second "history: ")"
[[ -n "$(outcome second "new alert: ")" ]] || fail "second: the new alert did not come"
play_pictures "$sequence" second "$home" alerts-front-page alerts-detail alerts-list alerts-history alerts-new-alert
play_only_own_lines second
echo "play $sequence: $badge; $priorities; $(outcome second "new alert: ")"
