#!/usr/bin/env bash
# Sets up, builds the release configuration and starts the main program on its embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kolvaet-demo >/dev/null
exec build/release/tools/demo/kolvaet-demo "$@"
