#!/usr/bin/env bash
# The dashboards played by the built program through scripts/run.sh, on one home started four times on a fixed
# day: the first start synchronises and plays the list; the second opens Bar Sol's sales dashboards ("--play
# dashboards"); the third, in the second edition ("--variant VOQ/GC"), the daily sales dashboard and a ZSRT point of
# sale's profit and loss; the fourth, in the role whose menu has "Mis Distribuidores" ("--variant VOQ/GA"), a
# distributor's profit and loss and purchase report. Checked: the outcome lines and the pictures (only for being
# PNG files).
# usage: PlayDashboardsTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

# A fixed day, which scripts/run.sh gives the back end and the application: the demo's relative months then end
# with March 2015.
day=2015-03-10
play_run pdv-list "$home" first --today "$day" || fail "the first start ended with status $?"
play_finished pdv-list first

rm -rf "$home/screens"
play_run dashboards "$home" second --today "$day" || fail "the second start ended with status $?"
play_finished dashboards second
monthly=$(play_outcome dashboards second "monthly sales ")
# "monthly sales 201503: 5 articles, 4 totals, point-of-sale total last; Mes Actual (marzo/2015)"
[[ "$monthly" =~ ^monthly\ sales\ 201503:\ [1-9][0-9]*\ articles,\ [2-9][0-9]*\ totals,\ point-of-sale\ total\ last\;\ Mes\ Actual\ \(.+/[0-9]{4}\)$ ]] ||
  fail "second: ${monthly:-no monthly sales}"
play_pictures dashboards second "$home" dashboard-sales-monthly
play_only_own_lines second

rm -rf "$home/screens"
play_run dashboards-profit "$home" third --variant VOQ/GC --today "$day" || fail "the third start ended with status $?"
play_finished dashboards-profit third
daily=$(play_outcome dashboards-profit third "daily sales ")
# "daily sales 20150310: 6 articles, 4 totals, point-of-sale total last": the figures of the day.
[[ "$daily" =~ ^daily\ sales\ 20150310:\ [1-9][0-9]*\ articles,\ [2-9][0-9]*\ totals,\ point-of-sale\ total\ last$ ]] ||
  fail "third: ${daily:-no daily sales}"
pdv=$(play_outcome dashboards-profit third "profit and loss 0000100005 ")
[[ "$pdv" =~ ^profit\ and\ loss\ 0000100005\ [0-9]{6}:\ 17\ concepts\;\ Cuenta\ de\ Resultados:\ .+$ ]] ||
  fail "third: ${pdv:-no profit and loss of the point of sale}"
play_pictures dashboards-profit third "$home" dashboard-sales-daily dashboard-profit-pdv
play_only_own_lines third

rm -rf "$home/screens"
play_run dashboards-distributor "$home" fourth --variant VOQ/GA --today "$day" || fail "the fourth start ended with status $?"
play_finished dashboards-distributor fourth
dist=$(play_outcome dashboards-distributor fourth "profit and loss 0000200001 ")
[[ "$dist" =~ ^profit\ and\ loss\ 0000200001\ [0-9]{6}:\ 17\ concepts\;\ Cuenta\ de\ Resultados:\ Distribuciones\ Levante\ S\.L\.$ ]] ||
  fail "fourth: ${dist:-no profit and loss of the distributor}"
purchases=$(play_outcome dashboards-distributor fourth "purchases ")
[[ "$purchases" =~ ^purchases\ [0-9]{6}:\ 5\ brands,\ total\ last$ ]] || fail "fourth: ${purchases:-no purchase report}"
play_pictures dashboards-distributor fourth "$home" dashboard-profit-distributor dashboard-purchases
play_only_own_lines fourth
echo "play dashboards: $monthly; $pdv; $purchases"
