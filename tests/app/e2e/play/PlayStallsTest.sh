#!/usr/bin/env bash
# The stalls play run by the built program through scripts/run.sh ("kolvaet-app-demo --play stalls --stall-log FILE")
# with the GA variant, whose menu has both lists, on one home started twice: the first start synchronises and plays
# the point-of-sale list; the second measures every step of the stalls play, the week turned and back, the alert
# list of one priority and each way back included. Checked: each step says its longest stall (or none) in its
# order, and the stall log is written; the lengths are the machine's, not checked.
# usage: PlayStallsTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
sequence=stalls

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

play_run pdv-list "$home" first || fail "the first start ended with status $?"
play_finished pdv-list first

play_run "$sequence" "$home" second --variant ZOLT/GA --stall-log "$work/stalls.log" ||
  fail "the second start ended with status $?"
play_finished "$sequence" second
play_only_own_lines second
[[ -f "$work/stalls.log" ]] || fail "second: no stall log"

steps=(
  '"Mi Agenda" (its week and its list)'
  'the next week (its arrow)'
  'back to the first week (its arrow)'
  'closing the agenda ("Terminado")'
  'the critical alerts (their header)'
  'closing the alerts ("Atrás")'
  '"Mis Clientes"'
  'a search keystroke'
  "a point of sale's detail"
  '"Atrás" from the point of sale to the menu'
  '"Mis Acciones"'
  '"Atrás" from the actions to the menu'
  '"Mis Distribuidores"'
  '"Atrás" from the distributors to the menu'
)
# The steps' lines, in the play's order, each with what it measured.
said=$(grep '^kolvaet-app: play stalls: ' "$work/second.out" | sed 's/^kolvaet-app: play stalls: //' |
  grep -v -e '^started$' -e '^done$')
[[ "$(wc -l <<<"$said")" -eq ${#steps[@]} ]] || fail "second: ${#steps[@]} steps expected, said: $said"
i=0
while IFS= read -r line; do
  step=${steps[$i]}
  [[ "$line" == "$step: no stall over 100 ms" || "$line" =~ ^"$step: longest stall "[0-9]+" ms: ". ]] ||
    fail "second: step $((i + 1)) \"$step\" said: $line"
  i=$((i + 1))
done <<<"$said"
echo "play $sequence: ${#steps[@]} steps measured"
