#!/usr/bin/env bash
# The point-of-sale list played by the built program through scripts/run.sh ("kolvaet-app --play pdv-list"), as a
# person starts it.
#   second-start  two runs on one home: the first start synchronises and plays, the second start plays again; its
#                 outcome lines and pictures are checked (the pictures only for being PNG files)
#   scale         a first start on a home of its own with KOLVAET_DEMO_SCALE=250 (the 10,000 points of sale of
#                 the large data set) beside one at the demo size: the large list holds 250 times the points of
#                 sale and the channel filter narrows it
# usage: PlayPdvListTest.sh SOURCE_DIR BUILD_DIR WORK_DIR MODE
set -uo pipefail
src=$1
build=$2
work=$3
mode=$4
rm -rf "$work"
mkdir -p "$work"
sequence=pdv-list
prefix="kolvaet-app: play $sequence: "

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out "$work"/*.err; do
    [[ -f "$f" ]] && { echo "--- $f (end)"; tail -n 30 "$f"; }
  done >&2
  exit 1
}

# One run of the sequence on home $1 (the run's name $2), with the run command's environment; its status is the
# program's.
play() {
  local home=$1 name=$2
  shift 2
  KOLVAET_BUILD_DIR="$build" KOLVAET_HOME="$home" QT_QPA_PLATFORM=offscreen "$@" \
    "$src/scripts/run.sh" --play "$sequence" </dev/null >"$work/$name.out" 2>"$work/$name.err"
}

# The outcome line of run $1 that follows the prefix with $2.
outcome() {
  grep -m 1 "^$prefix$2" "$work/$1.out" | sed "s/^$prefix//"
}

# The number after "list: " / the two numbers of "filter ...: K points of sale of N".
listed() { outcome "$1" "list: " | sed -n 's/^list: \([0-9][0-9]*\) points of sale.*/\1/p'; }
filtered() { outcome "$1" "filter " | sed -n 's/.*: \([0-9][0-9]*\) points of sale of \([0-9][0-9]*\)$/\1 \2/p'; }

check_played() {
  local name=$1
  grep -q "^${prefix}done$" "$work/$name.out" || fail "$name: the sequence did not end with done"
  if grep -q "^${prefix}failed" "$work/$name.out"; then fail "$name: $(outcome "$name" failed)"; fi
  local n
  n=$(listed "$name")
  [[ -n "$n" && "$n" -gt 0 ]] || fail "$name: no list count"
  read -r k of <<<"$(filtered "$name")"
  [[ -n "${k:-}" && "$of" == "$n" ]] || fail "$name: no filter line for the list of $n"
  [[ "$k" -gt 0 && "$k" -lt "$n" ]] || fail "$name: the channel \"Bar\" kept $k of $n"
}

is_png() {
  [[ -s "$1" ]] && [[ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" == "89504e470d0a1a0a" ]]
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
    [[ "$sections" == *'sections: " "'* ]] || fail "the empty name's section is not first: $sections"
    for s in B C H M P R T Á; do
      [[ "$sections" == *"\"$s\""* ]] || fail "no section $s: $sections"
    done
    outcome second 'search "sol": ' | grep -q '"Bar Sol" among them' || fail "\"sol\" did not find \"Bar Sol\""
    [[ "$(outcome second 'selected ')" == "selected 0000100001" ]] || fail "\"Bar Sol\" was not selected"
    for p in pdv-list pdv-filter pdv-search; do
      is_png "$home/screens/$p.png" || fail "$p.png is missing or no PNG"
      grep -q "^${prefix}picture $home/screens/$p.png$" "$work/second.out" || fail "$p.png was not reported"
    done
    # Only the program's own lines reach the terminal.
    if grep -v '^kolvaet-app: ' "$work/second.out" | grep -q .; then fail "other output than the program's lines"; fi
    echo "play $sequence: the second start listed $(listed second), the channel kept $(filtered second | cut -d' ' -f1)"
    ;;
  scale)
    play "$work/home-1" demo || fail "the demo-size start ended with status $?"
    check_played demo
    play "$work/home-250" large env KOLVAET_DEMO_SCALE=250 || fail "the large start ended with status $?"
    check_played large
    [[ "$(listed large)" -eq $((250 * $(listed demo))) ]] ||
      fail "the large list holds $(listed large), not 250 times $(listed demo)"
    echo "play $sequence at 10,000 points of sale: listed $(listed large), the channel kept $(filtered large | cut -d' ' -f1)"
    ;;
  *) fail "unknown mode $mode" ;;
esac
