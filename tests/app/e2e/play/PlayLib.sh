# shellcheck shell=bash
# What the play tests share, sourced with the test's own arguments (SOURCE_DIR BUILD_DIR WORK_DIR ...): runs of the
# built program through scripts/run.sh on a home, their outcome lines and their pictures. It sets src (the source
# tree), build (the build tree), work (the test's own folder, emptied, where each run leaves NAME.out and NAME.err)
# and home (the application home of the test's runs, inside work).
src=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
home="$work/home"

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out "$work"/*.err; do
    [[ -f "$f" ]] && { echo "--- $f (end)"; tail -n 30 "$f"; }
  done >&2
  exit 1
}

# play_run SEQUENCE HOME NAME [RUN_ARG...]: one start on HOME that plays SEQUENCE, with scripts/run.sh's further
# options; its status is the program's.
play_run() {
  local sequence=$1 home=$2 name=$3
  shift 3
  KOLVAET_BUILD_DIR="$build" KOLVAET_HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$src/scripts/run.sh" "$@" --play "$sequence" </dev/null >"$work/$name.out" 2>"$work/$name.err"
}

# play_outcome SEQUENCE NAME TEXT: the first outcome line of run NAME that starts with TEXT, without its prefix.
play_outcome() {
  local prefix="kolvaet-app: play $1: "
  awk -v p="$prefix" -v t="$3" 'index($0, p t) == 1 { print substr($0, length(p) + 1); exit }' "$work/$2.out"
}

# play_finished SEQUENCE NAME: the run ended with "done" and no step failed.
play_finished() {
  local prefix="kolvaet-app: play $1: "
  if grep -q "^${prefix}failed" "$work/$2.out"; then fail "$2: $(play_outcome "$1" "$2" failed)"; fi
  grep -q "^${prefix}done$" "$work/$2.out" || fail "$2: the sequence did not end with done"
}

is_png() {
  [[ -s "$1" ]] && [[ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" == "89504e470d0a1a0a" ]]
}

# play_pictures SEQUENCE NAME HOME PICTURE...: each picture is a PNG file under HOME/screens, reported by the run.
play_pictures() {
  local sequence=$1 name=$2 home=$3
  shift 3
  local p
  for p in "$@"; do
    is_png "$home/screens/$p.png" || fail "$name: $p.png is missing or no PNG"
    grep -qxF "kolvaet-app: play $sequence: picture $home/screens/$p.png" "$work/$name.out" ||
      fail "$name: $p.png was not reported"
  done
}

# play_only_own_lines NAME: nothing but the program's own lines reached the terminal.
play_only_own_lines() {
  if grep -v '^kolvaet-app: ' "$work/$1.out" | grep -q .; then fail "$1: other output than the program's lines"; fi
}
