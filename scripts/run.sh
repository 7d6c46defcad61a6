#!/usr/bin/env bash
# Sets up, builds the release configuration and starts the application with its demo back end:
# kolvaet-demo-server on loopback ports (messaging, synchronisation and HTTPS, fed from tools/demoserver/data;
# its day from --today YYYY-MM-DD or KOLVAET_DEMO_TODAY, default today, and that day is the application's too),
# whose settings are imported into the application home (KOLVAET_HOME; default a new temporary folder) with
# `kolvaet-app --import-settings`, then kolvaet-app there (its options: --settings, --quit-after SECONDS,
# --variant MODE/ROLE, --stall-log FILE; with --play NAME, kolvaet-app-demo, the application with the demo's
# plays, in its place). With KOLVAET_HOME given, the back end
# keeps its folder, its state and its ports in that home, so a later run meets the same server (a kept port that
# another program took is replaced, with a warning); KOLVAET_DEMO_STATE names another state file. --scale N
# gives the back end N times the demo set's points of sale with their children, activities, alerts and figures
# (KOLVAET_DEMO_SCALE=N does the same; --scale wins). KOLVAET_DEMO_CACHE names a folder where the back end keeps
# what its start reads of the model and the data set, and its keys, for the next start with the same inputs.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the application runs offscreen and writes a
# screenshot of its front page into the home, printing its path. The terminal shows the ports, that path and the
# warnings and errors; the application's log goes to $KOLVAET_HOME/Library/Logs/kolvaet-app.log and the back
# end's to kolvaet-demo-server.log beside it (--verbose shows them on the terminal too). Lines typed while the
# application runs go to the back end ("alerta": a new critical alert, which the device is told to synchronise);
# the back end stops with the application.
# "scripts/run.sh --sql [OPTIONS] [SQL...]" starts the engine's SQL shell (kolvaet-sql) instead, on a demo
# database under KOLVAET_HOME (default ~/.kolvaet), created and filled with a small point-of-sale schema on
# first run. Options (-key TEXT, -csv, -list, -json, -bail, ...; kolvaet-sql --help lists them) and SQL texts
# to run instead of a session go to the shell. With -key the demo database is a separate, encrypted file.
# "scripts/run.sh --demo" starts the command-line tour kolvaet-demo instead.
# Every option and value is checked first: one that would be refused is refused in one sentence with status 2
# before anything is set up, built or started and before a home is made. Without KOLVAET_BUILD_DIR the build
# shows its steps on standard error (its first run compiles for minutes).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
usage: scripts/run.sh [--app] [--scale N] [--today YYYY-MM-DD] [--verbose] [--help] [--version] [APPLICATION OPTIONS]
       scripts/run.sh --sql [SHELL OPTIONS] [SQL...]
       scripts/run.sh --demo [TOUR OPTIONS]
Starts the demo back end and the application on it (KOLVAET_HOME: the home to use and keep; default a new one).
  --scale N              N times the demo set's points of sale, with their children (KOLVAET_DEMO_SCALE)
  --today YYYY-MM-DD     the back end's and the application's day (KOLVAET_DEMO_TODAY; default today)
  --verbose              the application's and the back end's logs on the terminal too
The application's options:
  --settings             opens the settings sheet first
  --quit-after SECONDS   quits by itself after that many seconds
  --variant MODE/ROLE    the edition and role (ZOLT/GC, ZOLT/GA, VOQ/GC, VOQ/GA)
  --play NAME            runs a sequence of taps (kolvaet-app-demo --help lists them)
  --stall-log FILE       appends the main thread's stalls over 0.1 s to FILE
--sql opens the SQL shell on a demo database (kolvaet-sql --help lists its options); --demo tours the engine.
EOF
}

# Every value is read and checked before anything is set up, built, started or made: a call that would fail is
# refused here in one sentence, with status 2, not after the back end has started or the home was made.
refuse() {
  echo "run.sh: $*" >&2
  exit 2
}
# Whether $1 is a day YYYY-MM-DD that exists (no 30 February), as the back end and the application read it.
is_day() {
  [[ "$1" =~ ^([0-9]{4})-([0-9]{2})-([0-9]{2})$ ]] || return 1
  local y=$((10#${BASH_REMATCH[1]})) m=$((10#${BASH_REMATCH[2]})) d=$((10#${BASH_REMATCH[3]}))
  local -a days=(31 28 31 30 31 30 31 31 30 31 30 31)
  ((y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))) && days[1]=29
  ((y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= days[m - 1]))
}
mode=app
case "${1:-}" in
  --sql) mode=sql; shift ;;
  --demo) mode=demo; shift ;;
  --app) shift ;;
esac
if [[ $mode == app ]]; then
  # The run command's own options and the application's: an option that neither knows is refused.
  verbose=0
  # An empty variable is one not set; an option given an empty value is checked as any other value.
  scale=${KOLVAET_DEMO_SCALE:-}
  scale_from=KOLVAET_DEMO_SCALE
  today=${KOLVAET_DEMO_TODAY:-}
  today_from=KOLVAET_DEMO_TODAY
  app_args=()
  # The plays' names, as src/app/main/plays/PlaySequences.cpp registers them for kolvaet-app-demo.
  plays=$(sed -nE 's/^[[:space:]]*built\.add\("([^"]+)".*/\1/p' src/app/main/plays/PlaySequences.cpp)
  while [[ $# -gt 0 ]]; do
    case "$1" in
      --help|-h) usage; exit 0 ;;
      --version) echo "run.sh 1.0"; exit 0 ;;
      --verbose) verbose=1; shift ;;
      --scale)
        [[ $# -ge 2 ]] || refuse "--scale needs a number"
        scale=$2; scale_from=--scale; shift 2 ;;
      --scale=*) scale=${1#*=}; scale_from=--scale; shift ;;
      --today)
        [[ $# -ge 2 ]] || refuse "--today needs a day YYYY-MM-DD"
        today=$2; today_from=--today; shift 2 ;;
      --today=*) today=${1#*=}; today_from=--today; shift ;;
      --variant|--quit-after|--play|--stall-log)
        [[ $# -ge 2 ]] || refuse "$1 needs a value (--help lists the options)"
        # A value the application would refuse is refused here, in the application's words.
        case "$1" in
          --quit-after)
            [[ "$2" =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || refuse "--quit-after needs a number of seconds, not \"$2\"" ;;
          --variant)
            [[ "$2" =~ ^(ZOLT|VOQ)/(GC|GA)$ ]] ||
              refuse "--variant needs MODE/ROLE, with MODE ZOLT or VOQ and ROLE GC or GA (as in ZOLT/GA), not \"$2\"" ;;
          --play)
            grep -qxF -- "$2" <<<"$plays" ||
              refuse "--play: no sequence named \"$2\" (sequences: $(paste -sd ' ' <<<"$plays" | sed 's/ /, /g'))" ;;
          --stall-log)
            [[ -n "$2" ]] || refuse "--stall-log needs a file, not an empty name"
            if [[ -e "$2" ]]; then [[ -f "$2" && -w "$2" ]]; else [[ -d "$(dirname -- "$2")" && -w "$(dirname -- "$2")" ]]; fi ||
              refuse "--stall-log: the stall log $2 cannot be written" ;;
        esac
        app_args+=("$1" "$2"); shift 2 ;;
      --settings) app_args+=("$1"); shift ;;
      *) refuse "unknown option $1 (--help lists the options)" ;;
    esac
  done
  # The back end's bounds: 1 to 999 copies of the demo set.
  if [[ -n "$scale" || $scale_from == --scale ]] && ! { [[ "$scale" =~ ^[0-9]{1,3}$ ]] && ((10#$scale >= 1)); }; then
    refuse "$scale_from needs a number from 1 to 999, not \"$scale\""
  fi
  if [[ -n "$today" || $today_from == --today ]] && ! is_day "$today"; then
    refuse "$today_from needs a day YYYY-MM-DD that exists, not \"$today\""
  fi
elif [[ $mode == sql ]]; then
  # Leading options go to the shell before the file, SQL texts after it; -key takes the next word as its value.
  # The shell's options, as kolvaet-sql --help lists them (one dash or two).
  opts=()
  key_opts=()
  while [[ $# -gt 0 && "$1" == -* ]]; do
    case "$1" in
      -key|--key)
        [[ $# -ge 2 ]] || refuse "-key needs a value"
        [[ -n "$2" ]] || refuse "-key needs a value, not an empty key"
        key_opts=("$1" "$2"); shift 2 ;;
      -key=*|--key=*)
        [[ -n "${1#*=}" ]] || refuse "-key needs a value, not an empty key"
        key_opts=(--key "${1#*=}"); shift ;;
      -table|--table|-list|--list|-csv|--csv|-line|--line|-json|--json|-header|--header|-headers|--headers|\
      -noheader|--noheader|-bail|--bail|-transaction|--transaction|-help|--help|-version|--version)
        opts+=("$1"); shift ;;
      *) refuse "--sql: unknown option $1 of the SQL shell (scripts/run.sh --sql -help lists them)" ;;
    esac
  done
else
  # The tour takes no arguments but these.
  case "${1:-}" in
    ''|--help|-help|--version|-version) [[ $# -le 1 ]] || refuse "--demo takes no arguments after $1" ;;
    *) refuse "--demo: unknown option $1 of the tour (it takes only --help and --version)" ;;
  esac
fi

# KOLVAET_BUILD_DIR names a build folder whose programs are run as they are (the tests use their own build);
# otherwise the release configuration is set up and built.
build="${KOLVAET_BUILD_DIR:-}"
if [[ -z "$build" ]]; then
  # shellcheck source-path=SCRIPTDIR source=ccache-env.sh
  source scripts/ccache-env.sh
  bash scripts/setup.sh >&2
  [[ -f build/release/CMakeCache.txt ]] || echo "run.sh: setting up the release build in build/release" >&2
  cmake --preset release >/dev/null
fi
# Builds the targets in build/release (without KOLVAET_BUILD_DIR). When there is something to build it says so and
# shows the build's progress on standard error, a line a step ("[120/913] Building ..."), which a terminal shows
# as one line that the next step replaces, as the build tool does; the compiler's messages are shown whole. A
# first run with an empty compiler cache compiles for minutes.
build_targets() {
  [[ -z "$build" ]] || return 0
  local tty=0 columns=80
  if [[ -t 2 ]]; then
    tty=1
    columns=$(stty size <&2 2>/dev/null | cut -d ' ' -f 2 || true)
    [[ "$columns" =~ ^[0-9]+$ && $columns -gt 1 ]] || columns=80
  fi
  # Read a line at a time as the build writes it (awk would wait for a block of its input).
  cmake --build --preset release -j "$(nproc)" --target "$@" 2>&1 | {
    local line said=0 shown=0
    while IFS= read -r line; do
      case "$line" in
        "ninja: no work to do.") continue ;;
        \[*/*\]\ Re-checking\ globbed\ directories*) continue ;;
        \[[0-9]*/[0-9]*\]\ *)
          if ((!said)); then
            echo "run.sh: building $* in build/release (a first build takes a while; its steps follow)"
            said=1
          fi
          if ((tty)); then
            printf '\r\033[K%s' "${line:0:columns-1}"
            shown=1
            continue
          fi ;;
      esac
      if ((shown)); then
        printf '\n'
        shown=0
      fi
      printf '%s\n' "$line"
    done
    if ((shown)); then printf '\n'; fi
  } >&2
}
if [[ $mode == app ]]; then
  # The plays are not in the program a rep runs: --play runs the demo's program, the application with its plays.
  program=kolvaet-app
  for ((i = 0; i < ${#app_args[@]}; i++)); do
    case "${app_args[i]}" in
      --play) program=kolvaet-app-demo; i=$((i + 1)) ;;
      --variant|--quit-after|--stall-log) i=$((i + 1)) ;;
    esac
  done
  build_targets "$program" kolvaet-demo-server
  app=${build:-build/release}/src/app/main/$program/$program
  server=${build:-build/release}/tools/demoserver/kolvaet-demo-server
  work="$(mktemp -d "${TMPDIR:-/tmp}/kolvaet-app-XXXXXX")"
  backend="$work/backend"
  state="${KOLVAET_DEMO_STATE:-}"
  # With a home of the caller's, the work folder holds only what this run needs (the back end's pipe, its ports,
  # the settings it wrote) and goes at exit; without one, the home and the back end live in it and stay.
  keep_work=1
  if [[ -n "${KOLVAET_HOME:-}" ]]; then
    backend="$KOLVAET_HOME/demo-backend"
    state="${state:-$backend/state.json}"
    keep_work=0
  fi
  export KOLVAET_HOME="${KOLVAET_HOME:-$work/home}"
  logs="$KOLVAET_HOME/Library/Logs"
  mkdir -p "$KOLVAET_HOME" "$backend" "$logs"
  app_log="$logs/kolvaet-app.log"
  server_log="$logs/kolvaet-demo-server.log"
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    export QT_QPA_PLATFORM=offscreen
  fi
  if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
  fi
  # The terminal shows the ports, the screenshot's path, and the warnings and errors; the logs keep everything
  # (--verbose shows it all). A log line of the application below WARN stays in the log with the lines that
  # continue it; on standard output only the application's own statements ("kolvaet-app: ...") pass; of the back
  # end's output only its own statements ("kolvaet-demo-server: ...").
  app_errors() {
    if [[ $verbose == 1 ]]; then tee -a "$app_log"; else
      tee -a "$app_log" | awk '
        /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9:.]+ / {
          quiet = $0 ~ /\[(INFO|DEBUG|TRACE)\]/
          if (!quiet) { print; fflush() }
          next
        }
        quiet && !/^kolvaet-app: / && !/^==/ && !/(rror|arning)/ { next }
        { quiet = 0; print; fflush() }'
    fi
  }
  app_output() {
    if [[ $verbose == 1 ]]; then tee -a "$app_log"; else
      tee -a "$app_log" | grep --line-buffered '^kolvaet-app: '
    fi
  }
  server_errors() {
    if [[ $verbose == 1 ]]; then tee -a "$server_log"; else
      tee -a "$server_log" | grep --line-buffered '^kolvaet-demo-server: '
    fi
  }
  server_args=(--folder "$backend" --settings-out "$work/demo-settings.json")
  # One day for both: the back end's relative dates and the application's clock.
  if [[ -n "$today" ]]; then
    server_args+=(--today "$today")
    app_args+=(--today "$today")
  fi
  [[ -n "$state" ]] && server_args+=(--state "$state")
  [[ -n "$scale" ]] && server_args+=(--scale "$scale")
  [[ -n "${KOLVAET_DEMO_CACHE:-}" ]] && server_args+=(--cache "$KOLVAET_DEMO_CACHE")
  # The back end reads its commands from a pipe that this script holds open; it ends with the application.
  mkfifo "$work/commands"
  "$server" "${server_args[@]}" <"$work/commands" >"$work/ports" 2> >(server_errors >&2) &
  server_pid=$!
  exec 3>"$work/commands"
  reader_pid=
  stop_server() {
    # The reader has ended by itself when the script's input did; under errexit a failed kill must not change
    # the script's status.
    if [[ -n "$reader_pid" ]]; then kill "$reader_pid" 2>/dev/null || true; fi
    exec 3>&- 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    if [[ $keep_work == 0 ]]; then rm -rf "$work"; fi
  }
  trap stop_server EXIT
  for _ in $(seq 1 3000); do
    grep -q '^settings ' "$work/ports" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^settings ' "$work/ports"; then
    # A refused option (a malformed --today) has said so itself, with status 2.
    status=0
    kill -0 "$server_pid" 2>/dev/null || wait "$server_pid" || status=$?
    [[ $status == 2 ]] && exit 2
    echo "run.sh: the demo back end did not start (its log: $server_log)" >&2
    exit 1
  fi
  grep ' port ' "$work/ports" >&2
  [[ $verbose == 1 ]] && grep -v ' port ' "$work/ports" >&2
  "$app" --import-settings "$work/demo-settings.json" >>"$app_log" 2> >(app_errors >&2) || {
    # A home on a full disk keeps no log either: that is said, not a log to read.
    room=$(df -Pk "$KOLVAET_HOME" 2>/dev/null | awk 'NR == 2 { print $4 }')
    if [[ -n "$room" && "$room" -lt 64 ]]; then
      echo "run.sh: the settings could not be imported: the disk of the application home $KOLVAET_HOME is full; free some space and run it again" >&2
    else
      echo "run.sh: the settings could not be imported (the log: $app_log)" >&2
    fi
    exit 1; }
  # Lines typed while the application runs go to the back end. A background job of a script reads /dev/null
  # unless its input is given explicitly, so the reader takes the script's own input on descriptor 4.
  if { true <&0; } 2>/dev/null; then  # an input that is not closed
    exec 4<&0
    (while IFS= read -r line; do printf '%s\n' "$line" >&3; done) <&4 &
    reader_pid=$!
    exec 4<&-
  fi
  # Line-buffered, so that the log keeps the order of the application's lines and shows each one when it happens.
  # (stdbuf preloads a library, which a sanitized build's runtime would refuse to follow.)
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  stdbuf -oL "$app" "${app_args[@]}" </dev/null > >(app_output) 2> >(app_errors >&2)
  exit $?
fi
# The engine's tools that README.md shows beside the shell: the tour, the synchronisation and messaging servers and
# the device.
build_targets kolvaet-demo kolvaet-sql syncserver msgserver msgdevice
build=${build:-build/release}
if [[ $mode == demo ]]; then
  exec "$build/tools/demo/kolvaet-demo" "$@"
fi

shell=$build/tools/sqlshell/kolvaet-sql
for o in "${opts[@]}"; do
  case "$o" in -help|--help|-version|--version) exec "$shell" "$o" ;; esac
done
home="${KOLVAET_HOME:-$HOME/.kolvaet}"
mkdir -p "$home/Documents"
name=demo-pos
[[ ${#key_opts[@]} -gt 0 ]] && name=demo-pos-encrypted
db="$home/Documents/$name.db"
if [[ ! -f "$db.filled" ]]; then
  # Fill a fresh file and put it in place only when every statement ran, so a failed fill is tried again.
  tmp="$home/Documents/$name.new.db"
  rm -f "$tmp"
  if log=$("$shell" "${key_opts[@]}" -bail -transaction "$tmp" < scripts/demo-pos.sql 2>&1); then
    mv -f "$tmp" "$db"
    touch "$db.filled"
    echo "kolvaet-sql: demo database created at $db" >&2
  else
    rm -f "$tmp"
    echo "kolvaet-sql: could not fill the demo database from scripts/demo-pos.sql:" >&2
    echo "  (${log%%$'\n'*})" >&2
    echo "  The shell opens an empty database at $db; the fill is tried again on the next run." >&2
  fi
fi
exec "$shell" "${key_opts[@]}" "${opts[@]}" "$db" "$@"
