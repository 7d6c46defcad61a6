#!/usr/bin/env bash
# Sets up, builds the release configuration and starts the engine's SQL shell (kolvaet-sql) on a demo
# database under the application home (KOLVAET_HOME, default ~/.kolvaet), created and filled with a small
# point-of-sale schema on first run. Options (-key TEXT, -csv, -list, -json, -bail, ...; kolvaet-sql --help
# lists them) and SQL texts to run instead of a session go to the shell. With -key the demo database is a
# separate, encrypted file.
# "scripts/run.sh --demo" starts the command-line tour kolvaet-demo instead.
# "scripts/run.sh --app [OPTIONS]" starts the application kolvaet-app (its options: --settings,
# --import-settings FILE, --quit-after SECONDS) on the application home.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
cmake --preset release >/dev/null
if [[ "${1:-}" == "--app" ]]; then
  shift
  cmake --build --preset release -j "$(nproc)" --target kolvaet-app >/dev/null
  exec build/release/src/app/main/kolvaet-app/kolvaet-app "$@"
fi
cmake --build --preset release -j "$(nproc)" --target kolvaet-demo kolvaet-sql syncserver >/dev/null
if [[ "${1:-}" == "--demo" ]]; then
  shift
  exec build/release/tools/demo/kolvaet-demo "$@"
fi

shell=build/release/tools/sqlshell/kolvaet-sql
# Leading options go before the file, SQL texts after it; -key takes the next word as its value.
opts=()
key_opts=()
while [[ $# -gt 0 && "$1" == -* ]]; do
  case "$1" in
    -key|--key)
      [[ $# -ge 2 ]] || { echo "run.sh: -key needs a value" >&2; exit 2; }
      key_opts=("$1" "$2"); shift 2 ;;
    -key=*|--key=*)
      key_opts=(--key "${1#*=}"); shift ;;
    *) opts+=("$1"); shift ;;
  esac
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
