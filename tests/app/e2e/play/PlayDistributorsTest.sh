#!/usr/bin/env bash
# The distributor screens played by the built program through scripts/run.sh, on one home started twice on a fixed
# day: the first start synchronises, goes through the list, its type filter, a detail and its sections, and writes
# a comment that it synchronises ("--play distributors"); the second goes through the same steps and shows the
# comment as the back end confirmed it ("--play distributors-shown"). Checked: the outcome lines and the pictures
# (only for being PNG files).
# usage: PlayDistributorsTest.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

day=2015-03-10
pictures=(distributors-list distributors-filter distributor-detail distributor-logistics distributor-contacts
          distributor-activities distributor-history distributor-action-plans distributor-profit distributor-purchases
          distributor-comment)

check_common() {
  local sequence=$1 name=$2 line
  line=$(play_outcome "$sequence" "$name" "list: ")
  [[ "$line" == "list: 8 distributors, sections A B C D H S Á" ]] || fail "$name: ${line:-no list}"
  line=$(play_outcome "$sequence" "$name" "filter ")
  [[ "$line" == "filter Mayorista: 3 distributors" ]] || fail "$name: ${line:-no filter}"
  line=$(play_outcome "$sequence" "$name" "detail ")
  [[ "$line" == "detail 0000200001: 4 sections, 750 points" ]] || fail "$name: ${line:-no detail}"
  line=$(play_outcome "$sequence" "$name" "logistics: ")
  [[ "$line" == "logistics: 1 sub-dealers, 1 sub-distributors" ]] || fail "$name: ${line:-no logistics}"
  line=$(play_outcome "$sequence" "$name" "profit and loss: ")
  [[ "$line" == "profit and loss: 17 concepts" ]] || fail "$name: ${line:-no profit and loss}"
  line=$(play_outcome "$sequence" "$name" "purchases: ")
  [[ "$line" == "purchases: 5 rows, dashboard kept" ]] || fail "$name: ${line:-no purchase report}"
  play_pictures "$sequence" "$name" "$home" "${pictures[@]}"
}

play_run distributors "$home" first --today "$day" || fail "the first start ended with status $?"
play_finished distributors first
check_common distributors first

rm -rf "$home/screens"
play_run distributors-shown "$home" second --today "$day" || fail "the second start ended with status $?"
play_finished distributors-shown second
check_common distributors-shown second
comment=$(play_outcome distributors-shown second "comment ")
[[ "$comment" == "comment 0000200007 confirmed: Sirve los lunes; pedido mínimo 10 cajas." ]] ||
  fail "second: ${comment:-no comment}"
play_only_own_lines second
echo "play distributors: $comment"
