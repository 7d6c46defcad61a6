#!/usr/bin/env bash
# Runs the shell examples of README.md and docs/*.md and checks that each command prints what the page says it
# prints.
#
#   scripts/check-docs.sh [FILE.md...]      (default: README.md docs/*.md)
#
# Every ```console block of a page runs: a line "$ COMMAND" is a command (a line ending in "\" goes on on the
# next); the lines up to the next command are what it prints, standard output and error together. In those lines
# "…" alone stands for any number of lines, "…" inside a line for any text, and a last line "[status N]" for the
# command's exit status when it is not 0: a command whose status differs fails the block. A line
# "<!-- run twice -->" before a block runs it twice on the same home, and both runs must print the same. A block
# is left out only when the line before it says why, as "<!-- not run: it fuzzes for ten minutes; the test
# command fuzzes every target -->" (a block that needs a display or minutes of work, which the test command
# covers); a block of another kind (```text, ```sql) shows no commands. Every block left out is listed with its
# reason; a block without a kind (a bare ```), a console block without a command and a "not run" without its
# reason fail the page, so that no block of commands goes unchecked without a word.
#
# Each page's blocks run in a fresh clone's state: a copy of the checkout's files (those git tracks, and new ones it
# does not ignore) without a build folder, one copy a page. Paths that start with build/, scripts/, tools/ or
# src/ are that copy's, and `cmake` and `ctest` run in it, as from a checkout's root; so a program runs only when a
# command before it on the page built it (scripts/run.sh builds what it starts; by hand: cmake --preset release,
# then cmake --build --preset release --target NAME). The copies build with the shared compiler cache, so that once
# the test command's builds have filled it a page's build only looks its objects up and links. Each block runs as
# one bash session in a new empty folder with a fresh KOLVAET_HOME, so that a page's example works for a new user;
# a page's blocks run one after the other (each sees what the earlier ones built), the pages side by side.
set -uo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo" || exit 1
[[ $# -gt 0 ]] || set -- README.md docs/*.md
# The cache's size for every preset's objects (its base folder is set for each copy below).
# shellcheck source-path=SCRIPTDIR source=ccache-env.sh
source scripts/ccache-env.sh

failures=0
blocks=0
scratch="$(mktemp -d "${TMPDIR:-/tmp}/kolvaet-docs-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The glob pattern of an expected line: "…" is any text, every other character stands for itself.
pattern_of() {
  local line="$1" out="" c i
  for ((i = 0; i < ${#line}; i++)); do
    c="${line:i:1}"
    case "$c" in
      '…') out+='*' ;;
      '*' | '?' | '[' | ']' | '\') out+="\\$c" ;;
      *) out+="$c" ;;
    esac
  done
  printf '%s' "$out"
}

# Compares the printed lines (file $1) with the expected lines (file $2); prints the first difference.
matches() {
  local -a got want
  mapfile -t got <"$1"
  mapfile -t want <"$2"
  local g=0 w=0 pat
  while ((w < ${#want[@]})); do
    if [[ "${want[w]}" == '…' ]]; then
      ((w++))
      if ((w == ${#want[@]})); then
        return 0
      fi
      pat="$(pattern_of "${want[w]}")"
      while ((g < ${#got[@]})) && [[ "${got[g]}" != $pat ]]; do
        ((g++))
      done
      if ((g == ${#got[@]})); then
        echo "    expected a line like: ${want[w]}"
        return 1
      fi
    else
      pat="$(pattern_of "${want[w]}")"
      if ((g >= ${#got[@]})) || [[ "${got[g]}" != $pat ]]; then
        echo "    expected: ${want[w]}"
        echo "    printed:  ${got[g]:-<nothing more>}"
        return 1
      fi
    fi
    ((g++))
    ((w++))
  done
  if ((g < ${#got[@]})); then
    echo "    printed more than expected: ${got[g]}"
    return 1
  fi
  return 0
}

# A copy of the checkout in folder $1 as a fresh clone has it: the files git knows of (tracked, or new and not
# ignored) that exist, without build folders; outside a git work tree, every file but build/.
make_clone() {
  mkdir -p "$1"
  if ! git -C "$repo" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    tar -C "$repo" --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$1"
    return
  fi
  git -C "$repo" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      [[ -f "$f" && "$f" != build/* ]] && printf '%s\0' "$f"
    done | tar --null -T - -cf - | tar -xf - -C "$1"
}

# Runs one block (its text in file $1) in folder $2 with home $3 over the copy $5; reports as "$4".
run_block() {
  local text="$1" work="$2" home="$3" where="$4" clone="$5"
  local -a commands=() expected=()
  local line current="" out="" in_command=0 n
  while IFS= read -r line || [[ -n "$line" ]]; do
    if ((in_command)); then
      current+=$'\n'"$line"
      [[ "$line" == *\\ ]] || in_command=0
      [[ $in_command -eq 1 ]] || { commands+=("$current"); expected+=(""); }
      continue
    fi
    if [[ "$line" == '$ '* ]]; then
      current="${line#\$ }"
      if [[ "$current" == *\\ ]]; then
        in_command=1
      else
        commands+=("$current")
        expected+=("")
      fi
    elif ((${#commands[@]} > 0)); then
      n=$((${#expected[@]} - 1))
      expected[n]+="$line"$'\n'
    fi
  done <"$text"
  # The whole block is one bash session, as a user types it: a job started with & is still there for a later
  # "wait". A marker line with the status follows each command's output.
  local script="$work/.block.sh" mark="__kolvaet_docs_${RANDOM}${RANDOM}__" i
  # cmake and ctest run in the copy, as from a checkout's root.
  printf 'cmake() { (cd %q && command cmake "$@"); }\n' "$clone" >"$script"
  printf 'ctest() { (cd %q && command ctest "$@"); }\n' "$clone" >>"$script"
  for i in "${!commands[@]}"; do
    # The copy's own paths, wherever the example runs.
    sed -E "s#(^|[[:space:]\"'=|(<>])(build|scripts|tools|src)/#\\1$clone/\\2/#g" <<<"${commands[i]}" >>"$script"
    printf 'echo "%s $?"\n' "$mark" >>"$script"
  done
  (cd "$work" && KOLVAET_HOME="$home" CCACHE_BASEDIR="$clone" bash "$script") >"$work/.all" 2>&1 </dev/null
  local -a printed=() statuses=()
  local chunk=""
  while IFS= read -r line || [[ -n "$line" ]]; do
    if [[ "$line" == "$mark "* ]]; then
      printed+=("$chunk")
      statuses+=("${line#"$mark "}")
      chunk=""
    elif [[ "$line" == *"$mark "* ]]; then
      # The command's output did not end with a line end.
      chunk+="${line%%"$mark "*}"$'\n'
      printed+=("$chunk")
      statuses+=("${line##*"$mark "}")
      chunk=""
    else
      chunk+="$line"$'\n'
    fi
  done <"$work/.all"
  local status want rc=0
  for i in "${!commands[@]}"; do
    if ((i >= ${#statuses[@]})); then
      echo "$where: \$ ${commands[i]}"
      echo "    the session ended before this command"
      rc=1
      break
    fi
    status="${statuses[i]}"
    printf '%s' "${printed[i]}" >"$work/.printed"
    want="${expected[i]}"
    local last="${want%$'\n'}"
    last="${last##*$'\n'}"
    local wanted_status=0
    if [[ "$last" =~ ^\[status\ ([0-9]+)\]$ ]]; then
      wanted_status="${BASH_REMATCH[1]}"
      want="${want%"$last"$'\n'}"
    fi
    printf '%s' "$want" >"$work/.expected"
    if [[ "$status" != "$wanted_status" ]]; then
      echo "$where: \$ ${commands[i]}"
      echo "    exit status $status, expected $wanted_status; it printed:"
      sed 's/^/      /' "$work/.printed" | head -n 20
      rc=1
      break
    fi
    if ! out="$(matches "$work/.printed" "$work/.expected")"; then
      echo "$where: \$ ${commands[i]}"
      echo "$out"
      echo "    it printed:"
      sed 's/^/      /' "$work/.printed" | head -n 20
      rc=1
      break
    fi
  done
  return $rc
}

# Checks one page's blocks; its counts go to "$scratch/<page>.counts" ("blocks failures left-out").
check_page() {
  local page="$1" failures=0 blocks=0 left=0 number=0 marker="" reason="" kind="" block="" in_block=0 start=0
  local line_no=0 line base runs r clone
  clone="$scratch/$(basename "$page" .md)-clone"
  make_clone "$clone"
  while IFS= read -r line || [[ -n "$line" ]]; do
    ((line_no++))
    if ((in_block)); then
      if [[ "$line" == '```' ]]; then
        in_block=0
        if [[ "$kind" != console ]]; then
          :
        elif [[ "$marker" == left ]]; then
          echo "$page:$start: left out: $reason"
          ((left++))
        elif ! grep -q '^\$ ' <<<"$block"; then
          echo "$page:$start: a console block without a command (a line \"\$ COMMAND\")"
          ((failures++))
        else
          ((number++))
          ((blocks++))
          base="$scratch/$(basename "$page" .md)-$number"
          mkdir -p "$base/work" "$base/home"
          printf '%s' "$block" >"$base/text"
          runs=1
          [[ "$marker" == twice ]] && runs=2
          # One block after the other, each in its own folders; a block's runs one after the other.
          for ((r = 1; r <= runs; r++)); do
            # A second run keeps the home and starts in a new folder, as a user coming back would.
            rm -rf "$base/work" && mkdir -p "$base/work"
            if ! run_block "$base/text" "$base/work" "$base/home" "$page:$start (run $r)" "$clone"; then
              ((failures++))
              break
            fi
          done
        fi
        marker=""
      else
        block+="$line"$'\n'
      fi
      continue
    fi
    if [[ "$line" == '<!-- run twice -->' ]]; then
      marker=twice
    elif [[ "$line" =~ ^'<!-- not run'(:[[:space:]]*(.*[^[:space:]]))?[[:space:]]*'-->'$ ]]; then
      marker=left
      reason="${BASH_REMATCH[2]}"
      if [[ -z "$reason" ]]; then
        echo "$page:$line_no: \"not run\" without its reason (<!-- not run: WHY -->)"
        ((failures++))
        marker=""
      fi
    elif [[ "$line" =~ ^'```'([A-Za-z0-9_+-]*)$ ]]; then
      in_block=1
      block=""
      start=$line_no
      kind="${BASH_REMATCH[1]}"
      if [[ -z "$kind" ]]; then
        echo "$page:$line_no: a block without a kind: \`\`\`console for commands (run), \`\`\`text for anything else"
        ((failures++))
      elif [[ "$kind" != console ]]; then
        echo "$page:$line_no: left out: a \`\`\`$kind block, not commands"
        ((left++))
      fi
      if [[ "$kind" != console && -n "$marker" ]]; then
        echo "$page:$line_no: a \"run twice\" or \"not run\" line before a block that is not a console block"
        ((failures++))
      fi
    elif [[ -n "$line" ]]; then
      marker=""
    fi
  done <"$page"
  if ((in_block)); then
    echo "$page:$start: a block without its closing \`\`\`"
    ((failures++))
  fi
  rm -rf "$clone"
  echo "$blocks $failures $left" >"$scratch/$(basename "$page").counts"
}

# The pages run side by side (each has its own copy, each block its own folder and home; the application's
# examples spend most of their time waiting), each printing into a log of its own, shown in page order.
for page in "$@"; do
  check_page "$page" >"$scratch/$(basename "$page").log" 2>&1 &
done
wait
left=0
for page in "$@"; do
  cat "$scratch/$(basename "$page").log"
  if read -r b f l <"$scratch/$(basename "$page").counts"; then
    ((blocks += b))
    ((failures += f))
    ((left += l))
  else
    echo "$page: the check of its examples ended early"
    ((failures++))
  fi
done

if ((failures > 0)); then
  echo "docs examples: $failures failed ($blocks blocks run, $left left out as listed)"
  exit 1
fi
echo "docs examples: all $blocks ran as written ($left left out as listed)"
