#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need, and makes the locale of the
# reps' desktops (es_ES.UTF-8), under which the test command runs the application's suites a second time.
# Idempotent: when everything is present it returns at once without touching apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libicu-dev libssl-dev libsqlcipher-dev libsqlite3-dev zlib1g-dev libcurl4-openssl-dev libedit-dev
  nlohmann-json3-dev rapidjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nginx sqlite3 locales
  clang libclang-rt-14-dev lld
  qt6-base-dev qt6-svg-dev qt6-webengine-dev fonts-dejavu-core fonts-noto-color-emoji
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locale goes into the system's locale archive, where every program finds it (a fresh Debian has only C and
# C.UTF-8); `locale -a` names it es_ES.utf8.
if ! locale -a 2>/dev/null | grep -qix 'es_ES\.utf-\?8'; then
  echo "setup: making the locale es_ES.UTF-8"
  $SUDO localedef -i es_ES -f UTF-8 es_ES.UTF-8
fi
