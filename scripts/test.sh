#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with the sanitizers on and runs every test; then, when the
# compiler can build and run a ThreadSanitizer program, runs the tests labelled tsan in the tsan preset.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

# ThreadSanitizer maps its shadow memory at fixed places; kernels with a high address-randomisation entropy
# can put the program there first ("unexpected memory mapping"). Running without randomisation
# (setarch -R) avoids that. The probe tells whether TSan works here at all, and whether it needs setarch.
tsan_probe() {
  local dir
  dir=$(mktemp -d)
  printf '%s\n' '#include <thread>' 'int shared;' \
    'int main() { std::thread t([] { shared = 1; }); t.join(); return shared - 1; }' >"$dir/probe.cpp"
  if ! "${CXX:-c++}" -fsanitize=thread -g "$dir/probe.cpp" -o "$dir/probe" >"$dir/log" 2>&1; then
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

if tsan_probe; then
  cmake --preset tsan
  cmake --build --preset tsan -j "$jobs"
  "${tsan_run[@]}" ctest --preset tsan -L tsan
fi
