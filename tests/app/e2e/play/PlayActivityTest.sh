#!/usr/bin/env bash
# The activity screens played by the built program through scripts/run.sh ("kolvaet-app-demo --play activity"): one
# start on a fresh home with "scripts/run.sh --today 2015-03-04" (a Wednesday, given to the back end and to the
# application alike). Bar Sol's "Agendar Visita" opens the wizard for a visit, its date row the picker (set to the
# Thursday at 10:00) and its objectives row the selector (two chosen); "Crear Actividad" records it; the new
# activity's detail opens with its root menu beside it, its results form takes two results, and "Salir" leaves.
# Checked: the outcome lines and the pictures (only for being PNG files).
# usage: PlayActivityTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
sequence=activity

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

outcome() { play_outcome "$sequence" "$1" "$2"; }

play_run "$sequence" "$home" first --today 2015-03-04 || fail "the start ended with status $?"
play_finished "$sequence" first

wizard=$(outcome first "wizard: ")
[[ "$wizard" == 'wizard: ZP10 for "Bar Sol", '*' fields' ]] || fail "the wizard: ${wizard:-nothing}"
planned=$(outcome first "planned: ")
[[ "$planned" == "planned: 05/03/2015 10:00" ]] || fail "the date picked: ${planned:-nothing}"
objectives=$(outcome first "objectives: ")
[[ "$objectives" =~ ^objectives:\ [1-9][0-9]*\ categories,\ 2\ chosen$ ]] || fail "the selector: ${objectives:-nothing}"
created=$(outcome first "created: ")
[[ "$created" =~ ^created:\ [0-9]{10}\ with\ 2\ objectives$ ]] || fail "the creation: ${created:-nothing}"
detail=$(outcome first "detail ")
[[ "$detail" == 'detail "Actividad en Bar Sol": "Información Actividad", "Objetivo", "Resultado", "Próxima Visita"; 2 objectives' ]] ||
  fail "the detail: ${detail:-nothing}"
menu=$(outcome first "menu: ")
[[ "$menu" == 'menu: "Detalle del PdV", "Salir", "Finalizar"' ]] || fail "the root menu: ${menu:-nothing}"
form=$(outcome first "form ")
[[ "$form" =~ ^form\ \"Resultados\":\ [1-9][0-9]*\ categories,\ 2\ results\ chosen$ ]] || fail "the form: ${form:-nothing}"
results=$(outcome first "results: ")
[[ "$results" =~ ^results:\ [2-9][0-9]*\ shown$ ]] || fail "the detail's results: ${results:-nothing}"
[[ -n "$(outcome first "left the activity")" ]] || fail "\"Salir\" did not leave the activity"
play_pictures "$sequence" first "$home" activity-tab activity-wizard activity-wizard-date activity-objectives \
  activity-detail activity-root activity-form
play_only_own_lines first
echo "play $sequence: $wizard; $created; $menu"
