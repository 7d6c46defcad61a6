#!/usr/bin/env bash
# Sets up, builds the release configuration and starts the engine's SQL shell (kolvaet-sql) on a demo
# database under the application home (KOLVAET_HOME, default ~/.kolvaet), created and filled with a small
# point-of-sale schema on first run. Options (-csv, -list, -bail) and an SQL text to run instead of a session
# go to the shell.
# "scripts/run.sh --demo" starts the command-line tour kolvaet-demo instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kolvaet-demo kolvaet-sql >/dev/null
if [[ "${1:-}" == "--demo" ]]; then
  shift
  exec build/release/tools/demo/kolvaet-demo "$@"
fi

shell=build/release/tools/sqlshell/kolvaet-sql
home="${KOLVAET_HOME:-$HOME/.kolvaet}"
mkdir -p "$home/Documents"
db="$home/Documents/demo-pos.db"
if [[ ! -f "$db.filled" ]]; then
  # Fill a fresh file and put it in place only when every statement ran, so a failed fill is tried again.
  tmp="$home/Documents/demo-pos.new.db"
  rm -f "$tmp"
  if log=$("$shell" -bail "$tmp" < scripts/demo-pos.sql 2>&1); then
    mv -f "$tmp" "$db"
    touch "$db.filled"
    echo "kolvaet-sql: demo database created at $db" >&2
  else
    rm -f "$tmp"
    if [[ "$log" == *"-134 "* ]]; then
      echo "kolvaet-sql: could not fill the demo database: this build does not run CREATE TABLE / INSERT yet." >&2
    else
      echo "kolvaet-sql: could not fill the demo database from scripts/demo-pos.sql:" >&2
    fi
    echo "  (${log%%$'\n'*})" >&2
    echo "  The shell opens an empty database at $db; the fill is tried again on the next run." >&2
  fi
fi
# Leading options (-csv, -list, -bail) go before the file, an SQL text after it.
opts=()
while [[ $# -gt 0 && "$1" == -* ]]; do opts+=("$1"); shift; done
exec "$shell" "${opts[@]}" "$db" "$@"
