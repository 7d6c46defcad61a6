#!/usr/bin/env bash
# The task and notice tabs played by the built program through scripts/run.sh ("kolvaet-app-demo --play tasks") on one
# home started twice, both on DAY (2026-12-29): the first start synchronises and plays the list; the second shows
# the three tabs with the badges the first start left, does the point of sale's task, answers and sends the
# questionnaire task and accepts the "ZA3" notice. Checked: the outcome lines and the pictures (only for being
# PNG files).
# usage: PlayTasksTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
sequence=tasks
day=2026-12-29

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

outcome() { play_outcome "$sequence" "$1" "$2"; }

play_run pdv-list "$home" first --today "$day" || fail "the first start ended with status $?"
play_finished pdv-list first

rm -rf "$home/screens"
play_run "$sequence" "$home" second --today "$day" || fail "the second start ended with status $?"
play_finished "$sequence" second
[[ "$(outcome second "badges: ")" == "badges: Alertas 13, Tareas 6, Avisos 2" ]] ||
  fail "second: $(outcome second "badges: ")"
[[ "$(outcome second "task: ")" == "task: Tarea en Bar Sol" ]] || fail "second: $(outcome second "task: ")"
[[ "$(outcome second "done: ")" == "done: Alertas 13, Tareas 5, Avisos 2" ]] || fail "second: $(outcome second "done: ")"
[[ "$(outcome second "survey: ")" == "survey: "*" answers" ]] || fail "second: $(outcome second "survey: ")"
[[ "$(outcome second "sent: ")" == "sent: Alertas 13, Tareas 4, Avisos 2" ]] || fail "second: $(outcome second "sent: ")"
[[ "$(outcome second "accepted: ")" == "accepted: Alertas 13, Tareas 4, Avisos 1" ]] ||
  fail "second: $(outcome second "accepted: ")"
play_pictures "$sequence" second "$home" tasks-front-page tasks-sheet tasks-questionnaire tasks-notice
play_only_own_lines second
echo "play $sequence: $(outcome second "badges: "); $(outcome second "accepted: ")"
