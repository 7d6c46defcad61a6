#!/usr/bin/env bash
# The commercial actions played by the built program through scripts/run.sh ("kolvaet-app-demo --play actions") with
# the GA variant, whose menu has "Mis Acciones", on one home started twice: the first start synchronises and plays
# the point-of-sale list; the second opens the action list, filters it by type and status, shows the old action
# found with its quota, pages its comments and filters its activations by state. Checked: the outcome lines and the
# pictures (only for being PNG files).
# usage: PlayActionsTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
sequence=actions

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

outcome() { play_outcome "$sequence" "$1" "$2"; }

play_run pdv-list "$home" first || fail "the first start ended with status $?"
play_finished pdv-list first

rm -rf "$home/screens"
play_run "$sequence" "$home" second --variant ZOLT/GA || fail "the second start ended with status $?"
play_finished "$sequence" second
[[ "$(outcome second "actions: ")" =~ ^actions:\ [1-9][0-9]*\ actions$ ]] ||
  fail "second: the list: $(outcome second "actions: ")"
[[ "$(outcome second "filtered: ")" == "filtered: Barril de verano en terrazas" ]] ||
  fail "second: the filter: $(outcome second "filtered: ")"
[[ "$(outcome second "detail: ")" == "detail: Barril de verano en terrazas; available "* ]] ||
  fail "second: the detail: $(outcome second "detail: ")"
[[ "$(outcome second "comments: ")" == "comments: card 2" ]] || fail "second: $(outcome second "comments: ")"
[[ "$(outcome second "activations: ")" =~ ^activations:\ [1-9][0-9]*,\ Abierta\ [0-9]+$ ]] ||
  fail "second: the activations: $(outcome second "activations: ")"
play_pictures "$sequence" second "$home" actions-list actions-filter actions-detail actions-comments \
  actions-activations
play_only_own_lines second
echo "play $sequence: $(outcome second "actions: "); $(outcome second "filtered: "); $(outcome second "activations: ")"
