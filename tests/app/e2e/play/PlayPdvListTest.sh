#!/usr/bin/env bash
# The point-of-sale list played by the built program through scripts/run.sh ("kolvaet-app-demo --play pdv-list"), as a
# person starts it.
#   second-start  two runs on one home: the first start synchronises and plays, the second start plays again; its
#                 outcome lines and pictures are checked (the pictures only for being PNG files)
#   scale         a first start on a home of its own with KOLVAET_DEMO_SCALE=250 (the 10,000 points of sale of
#                 the large data set) beside one at the demo size: the large list holds 250 times the points of
#                 sale and the channel filter narrows it
# usage: PlayPdvListTest.sh SOURCE_DIR BUILD_DIR WORK_DIR MODE
set -uo pipefail
mode=$4
sequence=pdv-list

# src, build, work (emptied) and home from the arguments.
# shellcheck source-path=SCRIPTDIR source=PlayLib.sh
source "$(dirname "${BASH_SOURCE[0]}")/PlayLib.sh" "$@"

# One run of the sequence on home $1 (the run's name $2), with run.sh's further options.
play() {
  local home=$1 name=$2
  shift 2
  play_run "$sequence" "$home" "$name" "$@"
}

outcome() { play_outcome "$sequence" "$1" "$2"; }

# The number after "list: " / the two numbers of "filter ...: K points of sale of N".
listed() { outcome "$1" "list: " | sed -n 's/^list: \([0-9][0-9]*\) points of sale.*/\1/p'; }
filtered() { outcome "$1" "filter " | sed -n 's/.*: \([0-9][0-9]*\) points of sale of \([0-9][0-9]*\)$/\1 \2/p'; }

check_played() {
  local name=$1
  play_finished "$sequence" "$name"
  local n
  n=$(listed "$name")
  [[ -n "$n" && "$n" -gt 0 ]] || fail "$name: no list count"
  read -r k of <<<"$(filtered "$name")"
  [[ -n "${k:-}" && "$of" == "$n" ]] || fail "$name: no filter line for the list of $n"
  [[ "$k" -gt 0 && "$k" -lt "$n" ]] || fail "$name: the channel \"Bar\" kept $k of $n"
  # The channel was chosen in the channel sheet, which "Aceptar" closed.
  [[ "$(outcome "$name" 'channels chosen: ')" == "channels chosen: 1" ]] || fail "$name: the channel sheet chose no channel"
}

case "$mode" in
  second-start)
    home="$work/home"
    play "$home" first || fail "the first start ended with status $?"
    check_played first
    rm -rf "$home/screens"
    play "$home" second || fail "the second start ended with status $?"
    check_played second
    # The demo user's own list: the edge names' sections (the empty name first, "Ático") among the initials.
    sections=$(outcome second "list: ")
    [[ "$sections" == *'sections: "Sin nombre"'* ]] || fail "the empty name's section is not first: $sections"
    for s in B C H M P R T Á; do
      [[ "$sections" == *"\"$s\""* ]] || fail "no section $s: $sections"
    done
    outcome second 'search "sol": ' | grep -q '"Bar Sol" among them' || fail "\"sol\" did not find \"Bar Sol\""
    [[ "$(outcome second 'selected ')" == "selected 0000100001" ]] || fail "\"Bar Sol\" was not selected"
    play_pictures "$sequence" second "$home" pdv-list pdv-filter pdv-horeca pdv-search
    play_only_own_lines second
    echo "play $sequence: the second start listed $(listed second), the channel kept $(filtered second | cut -d' ' -f1)"
    ;;
  scale)
    play "$work/home-1" demo || fail "the demo-size start ended with status $?"
    check_played demo
    # Its one start at that size keeps nothing for another.
    KOLVAET_DEMO_SCALE=250 KOLVAET_DEMO_CACHE="" play "$work/home-250" large || fail "the large start ended with status $?"
    check_played large
    [[ "$(listed large)" -eq $((250 * $(listed demo))) ]] ||
      fail "the large list holds $(listed large), not 250 times $(listed demo)"
    echo "play $sequence at 10,000 points of sale: listed $(listed large), the channel kept $(filtered large | cut -d' ' -f1)"
    ;;
  *) fail "unknown mode $mode" ;;
esac
