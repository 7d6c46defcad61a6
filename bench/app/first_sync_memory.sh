#!/usr/bin/env bash
# The application's peak resident memory during its first synchronisation: scripts/run.sh starts the demo back
# end at --scale SCALE and the application on a new home (KOLVAET_BUILD_DIR's programs, default build/release);
# once the front page is shown (the first synchronisation has ended) the application's VmHWM (its resident
# high-water mark) and VmRSS are read from /proc, printed, and the application is ended as a closing window ends
# it. A measurement by hand, never a test.
#
#   bench/app/first_sync_memory.sh [SCALE (999)] [TODAY (2015-03-10)]
set -euo pipefail
cd "$(dirname "$0")/../.."
scale=${1:-999}
today=${2:-2015-03-10}
build=${KOLVAET_BUILD_DIR:-build/release}
home="$(mktemp -d "${TMPDIR:-/tmp}/first-sync-memory-XXXXXX")"
trap 'rm -rf "$home"' EXIT
export KOLVAET_HOME="$home/home" KOLVAET_BUILD_DIR="$build" QT_QPA_PLATFORM=offscreen
mkdir -p "$KOLVAET_HOME"
start=$(date +%s)
scripts/run.sh --scale "$scale" --today "$today" </dev/null >"$home/run.out" 2>&1 &
run_pid=$!
app_pid=
hwm=0
# The application is the run command's child of that name; its high-water mark is read while it runs.
for _ in $(seq 1 3600); do
  if [[ -z "$app_pid" ]]; then
    app_pid=$(pgrep -P "$run_pid" -x kolvaet-app || true)
  fi
  if [[ -n "$app_pid" && -r "/proc/$app_pid/status" ]]; then
    hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$app_pid/status" 2>/dev/null || echo "$hwm")
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status" 2>/dev/null || echo 0)
  fi
  if grep -q 'front page screenshot' "$home/run.out"; then
    break
  fi
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 1
done
shown=$(( $(date +%s) - start ))
if [[ -z "$app_pid" ]] || ! grep -q 'front page screenshot' "$home/run.out"; then
  echo "first_sync_memory: the front page was not shown (the run's output: $home/run.out)" >&2
  cat "$home/run.out" >&2
  trap - EXIT
  exit 1
fi
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$app_pid/status")
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status")
kill -TERM "$app_pid"
wait "$run_pid" 2>/dev/null || true
printf 'scale %s: front page after %d s; the application peaked at %d MiB resident (VmHWM %d kB), %d MiB at the front page\n' \
  "$scale" "$shown" $((hwm / 1024)) "$hwm" $((rss / 1024))
