#!/usr/bin/env bash
# Bar Sol's potential volume, installed base and locator, and the de-duplication of two demo points of sale, played
# by the built program through scripts/run.sh on one home started twice: the first start synchronises and plays
# the list, on the play's day or with FIRST_DAY "today" on the real date (as the README's command makes a home);
# the second plays "--play pvol" on the play's day, which on a home of the real date first synchronises that day's
# rows, one load control a point of sale still. Checked: the outcome lines and the pictures (only for being PNG
# files).
# usage: PlayPvolTest.sh SOURCE_DIR BUILD_DIR WORK_DIR [FIRST_DAY]
set -uo pipefail

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

day=2015-03-10
first_day=${4:-$day}
if [[ "$first_day" == today ]]; then
  play_run pdv-list "$home" first || fail "the first start ended with status $?"
else
  play_run pdv-list "$home" first --today "$first_day" || fail "the first start ended with status $?"
fi
play_finished pdv-list first

rm -rf "$home/screens"
play_run pvol "$home" second --today "$day" || fail "the second start ended with status $?"
play_finished pvol second
if [[ "$first_day" == today ]]; then
  [[ -n "$(play_outcome pvol second "the day's synchronisation: ")" ]] ||
    fail "second: no synchronisation of the play's day on a home of another day"
fi

volume=$(play_outcome pvol second "Volumen Potencial para Bar Sol: ")
[[ "$volume" =~ ^Volumen\ Potencial\ para\ Bar\ Sol:\ [1-9][0-9]*\ own\ lines,\ [1-9][0-9]*\ competitor\ lines$ ]] ||
  fail "second: ${volume:-no potential volume}"
# The totals panel's three lines, amounts as "1.234,50".
amount='[1-9][0-9]{0,2}(\.[0-9]{3})*,[0-9]{2}'
totals=$(play_outcome pvol second "totals: ")
[[ "$totals" =~ ^totals:\ Total\ Propias\ Litros\ $amount\;\ Total\ Competencia\ Litros\ $amount\;\ Total\ Litros\ $amount$ ]] ||
  fail "second: ${totals:-no totals}"
report=$(play_outcome pvol second "report: ")
[[ "$report" =~ ^report:\ [1-9][0-9]*\ categories$ ]] || fail "second: ${report:-no report}"

ib=$(play_outcome pvol second "Información IdB: Bar Sol: ")
[[ "$ib" =~ ^Información\ IdB:\ Bar\ Sol:\ [1-9][0-9]*\ installations,\ [1-9][0-9]*\ assets,\ [1-9][0-9]*\ visits$ ]] ||
  fail "second: ${ib:-no installed base}"
reasons=$(play_outcome pvol second "order reasons: ")
[[ "$reasons" =~ ^order\ reasons:\ [1-9][0-9]*\ reasons$ ]] || fail "second: ${reasons:-no order reasons}"

selected=$(play_outcome pvol second "selected: ")
[[ "$selected" == "selected: 0000100003, 0000100004" ]] || fail "second: ${selected:-no selection}"
answer=$(play_outcome pvol second "deduplication answer: ")
# The back end keeps the first key as the master.
[[ "$answer" =~ ^deduplication\ answer:\ Información:\ La\ deduplicación\ se\ ha\ iniciado\ correctamente\.\ El\ PdV\ designado\ como\ maestro\ es\ 0000100003\. ]] ||
  fail "second: ${answer:-no de-duplication answer}"
deleted=$(play_outcome pvol second "deleted: ")
[[ "$deleted" == "deleted: 0000100004, master kept" ]] || fail "second: ${deleted:-nothing deleted}"
synced=$(play_outcome pvol second "synchronised")
[[ "$synced" == "synchronised after the answer" ]] || fail "second: ${synced:-no synchronisation after the answer}"

# Bar Sol's standard address in the demo data.
pin=$(play_outcome pvol second "locator pin: ")
[[ "$pin" =~ ^locator\ pin:\ 40\.4255[0-9]+,\ -3\.7006[0-9]+\ Bar\ Sol\ /\ .*Calle\ del\ Sol.*$ ]] ||
  fail "second: ${pin:-no pin}"
tiles=$(play_outcome pvol second "locator tiles: ")
[[ "$tiles" == "locator tiles: from the back end" ]] || fail "second: ${tiles:-no tiles}"

play_pictures pvol second "$home" pvol-volume pvol-report pvol-installed-base pvol-dedup-selection pvol-locator
play_only_own_lines second
echo "play pvol: $volume; $totals; $ib; $answer; $pin"
