#!/usr/bin/env bash
# The finance screens of the second edition played by the built program through scripts/run.sh ("--play finance",
# "--variant VOQ/GC"), on one home started twice on a fixed day: the first start synchronises, then both go through
# the financial situation of the ZSRT point of sale 0000100005 with its online query, its commercial conditions, the
# rappels with an agreement's detail, its payment forms and blocks and its routes. Checked: the outcome lines and
# the pictures (only for being PNG files).
# usage: PlayFinanceTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

day=2015-03-10
pictures=(finance-situacion finance-condiciones finance-rappeles finance-rappel-detalle finance-pagos finance-rutas)

expect_line() {
  local name=$1 prefix=$2 expected=$3 line
  line=$(play_outcome finance "$name" "$prefix")
  [[ "$line" == "$expected" ]] || fail "$name: ${line:-no line \"$prefix\"}"
}

check_start() {
  local name=$1 line
  play_finished finance "$name"
  expect_line "$name" "situation " "situation 0000100005: partners 0000100005, 0000100055; 3 credit rows (Concedido, 12.000 EUR); debts 1400015501, 1400015577; Situación Financiera: Hotel Mirador del Puerto"
  line=$(play_outcome finance "$name" "conditions: ")
  [[ "$line" =~ ^conditions:\ 3\ rows\ \(.*12,50\ \ \ \ \ %.*\)$ ]] || fail "$name: ${line:-no conditions}"
  line=$(play_outcome finance "$name" "rappels: ")
  [[ "$line" =~ ^rappels:\ 2\ agreements\ \(.*R-5001.*\)$ ]] || fail "$name: ${line:-no rappels}"
  expect_line "$name" "rappel " "rappel R-5001: 2 lines"
  expect_line "$name" "rappels closed" "rappels closed"
  expect_line "$name" "payments: " "payments: Contado, Transferencia, Contado, 7; blocks: Bloqueo de entregas"
  expect_line "$name" "routes: " "routes: Ruta Costa del Sol, Ruta Sur"
  play_pictures finance "$name" "$home" "${pictures[@]}"
}

play_run finance "$home" first --variant VOQ/GC --today "$day" || fail "the first start ended with status $?"
check_start first

rm -rf "$home/screens"
play_run finance "$home" second --variant VOQ/GC --today "$day" || fail "the second start ended with status $?"
check_start second
play_only_own_lines second
echo "play finance: $(play_outcome finance second "situation ")"
