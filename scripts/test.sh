#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs every test twice: in the dev preset (clang Debug with the
# sanitizers; every fuzz target's corpus runs there too, as a libFuzzer program over the same instrumented
# libraries) and in the release preset (optimised with g++, what users run; there each test program also runs
# whole, as one process). Then it tries the README's run command on a fresh application home and the pages'
# examples, runs the tests labelled tsan in the tsan preset when ThreadSanitizer works here, and last fuzzes each
# target for KOLVAET_FUZZ_SECONDS seconds (20 by default, less below 8 cores) from the dev build. The dev build
# also checks the engine's lock annotations: clang's thread-safety analysis, as errors, on the engine's libraries.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source-path=SCRIPTDIR source=ccache-env.sh
source scripts/ccache-env.sh

# Each stage's wall time, printed at the end (also when a stage fails).
stage_names=()
stage_seconds=()
stage_started=$SECONDS
stage_name=""
stage() {
  if [[ -n "$stage_name" ]]; then
    stage_names+=("$stage_name")
    stage_seconds+=($((SECONDS - stage_started)))
  fi
  stage_name=$1
  stage_started=$SECONDS
}
print_stages() {
  stage ""
  echo "stage wall times:"
  local i
  for i in "${!stage_names[@]}"; do
    printf '  %-28s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  printf '  %-28s %5d s\n' "total" "$SECONDS"
}
trap print_stages EXIT

SECONDS=0
stage "setup"
bash scripts/setup.sh
# The set-up made the locale of the reps' desktops: the tests that run under it fail, rather than skip, without it.
export KOLVAET_REQUIRE_ES_LOCALE=1

jobs=$(nproc)
# The timed fuzzing runs one target a core, 20 seconds each on a machine of 8 cores or more; with fewer cores each
# target fuzzes for a share of that (5 seconds at least), so that the stage takes about the same wall time
# everywhere. KOLVAET_FUZZ_SECONDS, when set, gives the time itself.
fuzz_seconds=${KOLVAET_FUZZ_SECONDS:-$(( jobs >= 8 ? 20 : (jobs * 20 / 8 > 5 ? jobs * 20 / 8 : 5) ))}
# The tests' files (their databases, application homes and logs) go to a memory-backed file system where the
# machine has one with room, a folder per checkout and preset, emptied at each run; otherwise, or with
# KOLVAET_TEST_SCRATCH set to an empty text, into the build tree (KOLVAET_TEST_SCRATCH in cmake/KolvaEt.cmake).
scratch_root=""
if [[ -n "${KOLVAET_TEST_SCRATCH+set}" ]]; then
  scratch_root=$KOLVAET_TEST_SCRATCH
elif [[ -d /dev/shm && -w /dev/shm && "$(stat -f -c %T /dev/shm 2>/dev/null)" == tmpfs ]] &&
  (($(df -Pk /dev/shm | awk 'NR == 2 { print $4 }') >= 3 * 1024 * 1024)); then
  scratch_root="/dev/shm/kolvaet-tests-$(id -u)-$(printf '%s' "$PWD" | cksum | cut -d ' ' -f 1)"
fi
# The folder of a preset's test files (empty: the build tree), emptied.
scratch_for() {
  [[ -n "$scratch_root" ]] || return 0
  rm -rf "${scratch_root:?}/$1"
  mkdir -p "$scratch_root/$1"
  printf '%s' "$scratch_root/$1"
}
if [[ -n "$scratch_root" ]]; then
  echo "the tests' files go to $scratch_root"
fi

# Many tests spend their time waiting (sockets, back-off delays, child processes), so CTest runs three for each
# core: on 2 cores the dev tests kept both busy at two a core but for the waits of the end-to-end tests (604 s,
# 569 s at three), and the release tests used 1.6 of them (314 s, 269 s at three).
test_jobs=$((jobs * 3))
# The tests that start the application (a window, its package databases, a demo back end) take up to three
# quarters of a GiB each under the sanitizers: CTest starts only as many of them at once as the memory available
# now holds beside the build that compiles during the tests (three quarters of a GiB a compile job, two GiB kept
# for the rest), one slot of its "memory" resource each (KOLVAET_MEMORY_HEAVY_RESOURCES in cmake/KolvaEt.cmake).
# On 15 cores and 24 GiB, 45 tests at once beside a cold build of 15 jobs ran out of memory (a start killed,
# others stalled for minutes).
memory_mib=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || echo 0)
memory_slots=$(( (memory_mib - jobs * 768 - 2048) / 768 ))
if ((memory_slots < 2)); then
  memory_slots=2
fi
echo "at most $memory_slots tests that start the application at once (${memory_mib} MiB available)"
resource_spec=$(mktemp)
printf '{"version": {"major": 1, "minor": 0}, "local": [{"memory": [{"id": "0", "slots": %d}]}]}\n' \
  "$memory_slots" >"$resource_spec"

# While one build's tests run, the next build compiles in the background at the lowest CPU priority: the tests
# spend part of their time waiting, and the build takes the cores they leave idle. Its output goes to a log,
# shown when it fails.
background_log=$(mktemp)
background_pid=""
background_started=0
start_background_build() {
  background_started=$SECONDS
  nice -n 19 cmake --build --preset "$1" -j "$jobs" >"$background_log" 2>&1 &
  background_pid=$!
}
finish_background_build() {
  local status=0
  wait "$background_pid" || status=$?
  background_pid=""
  if ((status != 0)); then
    cat "$background_log" >&2
    echo "the $1 build failed" >&2
    exit "$status"
  fi
  tail -n 1 "$background_log"
  echo "the $1 build took $((SECONDS - background_started)) s, beside the tests before it"
}
kill_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do
    kill_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}
docs_pid=""
docs_log=""
stop_background_build() {
  if [[ -n "$background_pid" ]]; then
    kill_tree "$background_pid"
  fi
  if [[ -n "$docs_pid" ]]; then
    kill_tree "$docs_pid"
  fi
  rm -f "$background_log" "$docs_log" "$resource_spec"
}
trap 'stop_background_build; print_stages' EXIT

stage "dev build"
cmake --preset dev -DKOLVAET_FUZZ_SECONDS="$fuzz_seconds" -DKOLVAET_TEST_SCRATCH="$(scratch_for dev)"
cmake --build --preset dev -j "$jobs"
cmake --preset release -DKOLVAET_TEST_SCRATCH="$(scratch_for release)" >/dev/null
start_background_build release
stage "dev tests"
ctest --preset dev -j "$test_jobs" --resource-spec-file "$resource_spec"
stage "release build"
finish_background_build release

# ThreadSanitizer maps its shadow memory at fixed places; kernels with a high address-randomisation entropy
# can put the program there first ("unexpected memory mapping"). Running without randomisation
# (setarch -R) avoids that. The probe tells whether TSan works here at all, and whether it needs setarch.
tsan_probe() {
  local dir
  dir=$(mktemp -d)
  printf '%s\n' '#include <thread>' 'int shared;' \
    'int main() { std::thread t([] { shared = 1; }); t.join(); return shared - 1; }' >"$dir/probe.cpp"
  if ! clang++ -fsanitize=thread -g "$dir/probe.cpp" -o "$dir/probe" >"$dir/log" 2>&1; then
    echo "ThreadSanitizer tests skipped: the compiler cannot build a -fsanitize=thread program" >&2
    rm -rf "$dir"
    return 1
  fi
  if "$dir/probe" >"$dir/log" 2>&1; then
    tsan_run=()
  elif grep -q "unexpected memory mapping" "$dir/log" && setarch "$(uname -m)" -R "$dir/probe" >"$dir/log" 2>&1; then
    tsan_run=(setarch "$(uname -m)" -R)
  else
    echo "ThreadSanitizer tests skipped: a -fsanitize=thread program does not run here:" >&2
    head -n 3 "$dir/log" >&2
    rm -rf "$dir"
    return 1
  fi
  rm -rf "$dir"
}

# The ThreadSanitizer build compiles beside the release tests (see start_background_build).
tsan_ok=0
if tsan_probe; then
  tsan_ok=1
  cmake --preset tsan -DKOLVAET_TEST_SCRATCH="$(scratch_for tsan)" >/dev/null
  start_background_build tsan
fi
stage "release tests"
ctest --preset release -j "$test_jobs" --resource-spec-file "$resource_spec"

# The run command as a new user meets it: an empty home, the demo database filled, a piped query answered.
check_run_command() {
  local home out expected
  home=$(mktemp -d)
  expected=$(grep -ci '^INSERT INTO pdv ' scripts/demo-pos.sql)
  if ! out=$(echo 'SELECT count(*) FROM pdv;' | KOLVAET_HOME="$home" scripts/run.sh --sql -list 2>"$home/stderr"); then
    echo "run command failed:" >&2
    cat "$home/stderr" >&2
    return 1
  fi
  if ! grep -q 'demo database created' "$home/stderr" || [[ "$(tail -n 1 <<<"$out")" != "$expected" ]]; then
    echo "run command: expected the demo filled and $expected rows in pdv; it printed:" >&2
    printf '%s\n' "$out" >&2
    cat "$home/stderr" >&2
    return 1
  fi
  rm -rf "$home"
  echo "run command: demo database filled, SELECT count(*) FROM pdv answered $expected"
}
stage "run commands"
check_run_command

# The application's run command as a new user without a display meets it: the demo back end, the first start on
# an empty home, the front page's screenshot, and the data set's rows in the package databases (8 point-of-sale
# load controls and 5 sales fronts for the demo user, as tools/demoserver/data gives them).
check_app_run_command() {
  local home pid app shot kolva pdvs fronts
  home=$(mktemp -d)
  KOLVAET_HOME="$home" QT_QPA_PLATFORM=offscreen scripts/run.sh --quit-after 300 </dev/null \
    >"$home/stdout" 2>"$home/stderr" &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q 'front page screenshot: ' "$home/stdout" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  shot=$(sed -n 's/^kolvaet-app: front page screenshot: //p' "$home/stdout" | head -n 1)
  app=$(pgrep -P "$pid" -x kolvaet-app || true)
  [[ -n "$app" ]] && kill -TERM "$app"
  wait "$pid" || true
  if [[ -z "$shot" || ! -s "$shot" || "$(head -c 4 "$shot" | od -An -c | tr -d ' ')" != "211PNG" ]]; then
    echo "run command (application): no screenshot of the front page; it printed:" >&2
    cat "$home/stdout" >&2
    tail -n 40 "$home/stderr" >&2
    return 1
  fi
  kolva="$home/Documents/KOLVA1_0.cvl"
  pdvs=$(echo 'SELECT count(*) FROM kolva_1_0_pdv_ldctrl;' | build/release/tools/sqlshell/kolvaet-sql -list "$kolva" | tail -n 1)
  fronts=$(echo 'SELECT count(*) FROM kolva_1_0_frente_ventas_cust;' |
    build/release/tools/sqlshell/kolvaet-sql -list "$kolva" | tail -n 1)
  if [[ "$pdvs" != 8 || "$fronts" != 5 ]]; then
    echo "run command (application): expected 8 load controls and 5 sales fronts, found $pdvs and $fronts" >&2
    return 1
  fi
  rm -rf "$home"
  echo "run command (application): front page shown ($shot), 8 load controls and 5 sales fronts synchronised"
}
check_app_run_command

# Every console example of README.md and docs/ that its page does not leave out, on fresh homes, as the page says
# it prints. The examples spend most of their time waiting (a start that runs until its --quit-after), so they run
# beside the tsan tests and the fuzzing; their stage is the wait for them at the end.
docs_log=$(mktemp)
bash scripts/check-docs.sh >"$docs_log" 2>&1 &
docs_pid=$!

stage "tsan build and tests"
if ((tsan_ok)); then
  finish_background_build tsan
  "${tsan_run[@]}" ctest --preset tsan -L tsan -j "$jobs"
fi

# Every target fuzzes from its corpus with a fixed seed (label libfuzzer), from the dev build; each run is
# CPU-bound, so one a core.
stage "fuzzing"
ctest --preset fuzz -j "$jobs"

stage "documentation examples"
docs_status=0
wait "$docs_pid" || docs_status=$?
docs_pid=""
cat "$docs_log"
if ((docs_status != 0)); then
  echo "the pages' examples failed" >&2
  exit "$docs_status"
fi

# Everything passed: the tests' files in memory go (after a failure they stay, to be looked at, until the next run).
if [[ -n "$scratch_root" && -z "${KOLVAET_TEST_SCRATCH+set}" ]]; then
  rm -rf "$scratch_root"
fi
