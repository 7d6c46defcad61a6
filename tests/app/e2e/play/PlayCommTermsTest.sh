#!/usr/bin/env bash
# The commercial terms and the special agreements played by the built program through scripts/run.sh
# ("kolvaet-app-demo --play commterms", ZOLT in the first edition, whose point-of-sale menu leads to the commercial
# terms)
# on one home started twice, both on DAY (2026-12-30): the first start synchronises and plays the list; the second
# picks "Hotel Mirador del Puerto" from "Mis Clientes", opens its commercial terms by the section row and by their
# "Editar" the lines, makes a new line within policy and ends an older one, synchronises them from the front page,
# shows the lines again, the thresholds by "Umbrales Descuento" and back, the special agreements by "Más
# información" and their card dashboard. Checked: the outcome lines and the pictures (only for being PNG
# files).
# usage: PlayCommTermsTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
sequence=commterms
day=2026-12-30

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

outcome() { play_outcome "$sequence" second "$1"; }
expect() {
  local line
  line=$(outcome "$1")
  [[ "$line" == $2 ]] || fail "second: ${line:-no line \"$1\"}"
}

play_run pdv-list "$home" first --today "$day" --variant ZOLT/GC || fail "the first start ended with status $?"
play_finished pdv-list first

rm -rf "$home/screens"
play_run "$sequence" "$home" second --today "$day" --variant ZOLT/GC || fail "the second start ended with status $?"
play_finished "$sequence" second
expect "lines: " "lines: Condiciones Comerciales para Hotel Mirador del Puerto: 4 in force, 2 historic"
expect "editor: " "editor: threshold 6,00 %, Dentro de política"
expect "created: " "created: 5 in force, the older line ended"
expect "again: " "again: Aurora Lager 30 L 5,50 %, Dentro de política, Activo; 3 historic"
expect "thresholds: " "thresholds: * fronts, * rows"
expect "back on: " "back on: Condiciones Comerciales para Hotel Mirador del Puerto"
expect "agreements: " "agreements: 2 live, light [1-9]*"
expect "historic agreements: " "historic agreements: 1 agreements"
expect "cards: " "cards: 3 cards"
play_pictures "$sequence" second "$home" commterms-main commterms-lines commterms-editor commterms-thresholds \
  commterms-agreements commterms-cards
play_only_own_lines second
echo "play $sequence: $(outcome "again: "); $(outcome "agreements: ")"
