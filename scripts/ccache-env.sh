# shellcheck shell=bash
# Sourced by scripts/test.sh and scripts/run.sh from the checkout's root. The compiler cache keys on paths relative
# to the checkout, so a clone in another folder reuses its entries. Every preset's objects must fit in it at once,
# so that a second run finds them all (and a build of the run command does not push out the test command's): a
# configured size below 20 GB is raised to that for this process and its children.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
if command -v ccache >/dev/null 2>&1; then
  configured=$(ccache -k max_size 2>/dev/null || true)
  if ! awk -v m="$configured" 'BEGIN { exit !(m ~ /^[0-9.]+T$/ || (m ~ /^[0-9.]+G$/ && m + 0 >= 20)) }'; then
    export CCACHE_MAXSIZE=20G
  fi
fi
