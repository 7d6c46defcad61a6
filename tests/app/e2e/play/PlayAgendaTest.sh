#!/usr/bin/env bash
# The week agenda played by the built program through scripts/run.sh ("kolvaet-app-demo --play agenda"). Without DAY, on
# the real date, on one home started twice: the first start synchronises and plays the list; the second opens "Mi
# Agenda". With DAY (a Wednesday, 2015-03-04), one start with "scripts/run.sh --today DAY", which gives the day to
# the back end and to the application alike: the week is that day's, with the three overlapping Tuesday visits.
# Checked: the outcome lines (the week's header, visits on each day Monday to Friday, the popovers, the next week
# and back) and the pictures (only for being PNG files).
# usage: PlayAgendaTest.sh SOURCE_DIR BUILD_DIR WORK_DIR [DAY]
set -uo pipefail
sequence=agenda

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

outcome() { play_outcome "$sequence" "$1" "$2"; }

day=${4:-}
if [[ -n "$day" ]]; then
  # A day that does not exist is refused before anything starts.
  play_run "$sequence" "$work/refused-home" refused --today 2015-02-30
  status=$?
  [[ $status == 2 ]] || fail "--today 2015-02-30 ended with status $status, not 2"
  [[ ! -e "$work/refused-home/Documents" ]] || fail "--today 2015-02-30 started the application"
  play_run "$sequence" "$home" second --today "$day" || fail "the start on $day ended with status $?"
else
  play_run pdv-list "$home" first || fail "the first start ended with status $?"
  play_finished pdv-list first
  rm -rf "$home/screens"
  play_run "$sequence" "$home" second || fail "the second start ended with status $?"
fi
play_finished "$sequence" second

week=$(outcome second "week: ")
[[ "$week" =~ ^week:\ Semana\ [0-9]+\ \(.+\)$ ]] || fail "second: the week's header: ${week:-nothing}"
# "visits: Lun 2: 5, Mar 3: 3, Mie 4: 5, Jue 5: 4, Vie 6: 5": five days, each with a visit.
visits=$(outcome second "visits: ")
days=$(sed 's/^visits: //' <<<"$visits" | tr ',' '\n' | sed 's/^ //')
[[ $(grep -c . <<<"$days") -eq 5 ]] || fail "second: not five days: ${visits:-nothing}"
i=0
for title in Lun Mar "Mi[eé]" Jue Vie; do
  i=$((i + 1))
  line=$(sed -n "${i}p" <<<"$days")
  [[ "$line" =~ ^$title\ [0-9]+:\ ([0-9]+)$ ]] || fail "second: day $i reads \"$line\""
  [[ "${BASH_REMATCH[1]}" -gt 0 ]] || fail "second: no visit on $title: $visits"
done
if [[ "$day" == 2015-03-04 ]]; then
  [[ "$week" == "week: Semana 10 (Mar 2 - Mar 6, 2015)" ]] || fail "$day: the week's header: $week"
  [[ "$visits" == "visits: Lun 2: "*", Mar 3: 3, Mie 4: "*", Jue 5: "*", Vie 6: "* ]] ||
    fail "$day: not the three Tuesday visits: $visits"
fi
unplanned=$(outcome second "unplanned: ")
[[ "$unplanned" =~ ^unplanned:\ [1-9][0-9]*\ activities$ ]] || fail "second: ${unplanned:-no unplanned activities}"
[[ "$(outcome second "actions of ")" =~ ^actions\ of\ [0-9]{10}:\ [1-9][0-9]*\ buttons$ ]] ||
  fail "second: the action popover: $(outcome second "actions of ")"
[[ -n "$(outcome second "filters shown")" ]] || fail "second: the filter popover was not shown"
next=$(outcome second "next week: ")
[[ "$next" == "next week: Semana "* && "$next" != "next week: ${week#week: }:"* ]] ||
  fail "second: the next week: ${next:-nothing}"
[[ "$day" != 2015-03-04 || "$next" == "next week: Semana 11 (Mar 9 - Mar 13, 2015): "* ]] ||
  fail "$day: the next week: $next"
back=$(outcome second "back: ")
[[ "$back" == "back: ${week#week: }: "* ]] || fail "second: back shows ${back:-nothing}, not ${week#week: }"
play_pictures "$sequence" second "$home" agenda agenda-planner agenda-actions agenda-filter
play_only_own_lines second
echo "play $sequence: $week; $visits; $next"
