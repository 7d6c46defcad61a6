#!/usr/bin/env bash
# The activity closing played by the built program through scripts/run.sh, on one home started twice on a fixed
# Wednesday: the first start synchronises, opens Bar Sol's Monday visit, takes the result that loses the barrel, a
# next-visit date and comment, and "Finalizar" opens the zone's survey, which takes an answer and finishes the
# visit into the pending-close list, which two synchronisations empty ("--play closing"); the second start, with
# role GA, opens another visit's results form twice, each time taps "Asignar acción comercial" and chooses the
# nearly used-up commercial action in the action picker beside it, and "Finalizar" is refused with the quota
# message ("--play closing-ga").
# Checked: the outcome lines and the pictures (only for being PNG files).
# usage: PlayClosingTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

day=2026-07-15

play_run closing "$home" first --today "$day" || fail "the first start ended with status $?"
play_finished closing first
visit=$(play_outcome closing first "visit ")
[[ "$visit" =~ ^visit\ \"Actividad\ en\ Bar\ Sol\":\ [0-9]+\ results$ ]] || fail "first: ${visit:-no visit}"
results=$(play_outcome closing first "results: ")
[[ "$results" =~ ^results:\ [1-9][0-9]*\ shown,\ next\ visit\ in\ a\ week$ ]] || fail "first: ${results:-no result}"
survey=$(play_outcome closing first "survey ")
[[ "$survey" =~ ^survey\ 0000000001:\ .+,\ [1-9][0-9]*\ answers$ ]] || fail "first: ${survey:-no survey}"
closed=$(play_outcome closing first "closed: ")
[[ "$closed" == "closed: 0004000001 waits for the back end"* ]] || fail "first: ${closed:-no closing}"
synchronised=$(play_outcome closing first "synchronised: ")
[[ "$synchronised" == "synchronised: 0004000001 closed"* ]] || fail "first: ${synchronised:-no synchronisation}"
play_pictures closing first "$home" closing-detail closing-survey closing-messages closing-synchronised
play_only_own_lines first

play_run closing-ga "$home" second --today "$day" --variant ZOLT/GA || fail "the second start ended with status $?"
play_finished closing-ga second
picker=$(play_outcome closing-ga second "picker: ")
[[ "$picker" =~ ^picker:\ [1-9][0-9]*\ actions,\ A000000002\ among\ them$ ]] || fail "second: ${picker:-no picker}"
assigned=$(play_outcome closing-ga second "form 2: ")
[[ "$assigned" == "form 2: 2 results assign A000000002" ]] || fail "second: ${assigned:-no second form}"
refused=$(play_outcome closing-ga second "refused: ")
quota="Se sobrepasa el cupo asignado en los resultados, por favor revise la asignación"
[[ "$refused" == "refused: Error: $quota" ]] ||
  fail "second: ${refused:-no refusal}"
play_pictures closing-ga second "$home" closing-picker closing-quota
play_only_own_lines second
echo "play closing: $survey; $closed; $refused"
