#!/bin/sh
# The compiler launcher of the files that use the test programs' precompiled header (KOLVAET_TEST_PCH in
# cmake/KolvaEt.cmake): ccache caches such a compile only when its sloppiness allows the header's macros and
# time stamps, so these are added to what the cache is configured with.
#
# The header's build holds the path of the checkout that made it, so that ccache, which hashes it into every
# compile that uses it, would find none of a clone's test files in a cache that another folder filled. The
# header's compile therefore writes beside it a checksum of what it was made from (its command line with the
# checkout's path taken out, and the files it read), and the compiles that use it hash that instead
# (pch_external_checksum).
configured=$(ccache -k sloppiness 2>/dev/null)
CCACHE_SLOPPINESS="${configured:+$configured, }pch_defines, time_macros"
export CCACHE_SLOPPINESS
output=""
depfile=""
previous=""
for argument in "$@"; do
  [ "$previous" = -o ] && output=$argument
  [ "$previous" = -MF ] && depfile=$argument
  previous=$argument
done
root=${CCACHE_BASEDIR:-}
case "$output" in
  # The header's own compile: clang's .pch, or the .gch that CMake names it where g++ is the configured compiler
  # and clang compiles the test files (KOLVAET_TEST_COMPILER).
  *.pch | *.gch) ;;
  *)
    CCACHE_PCH_EXTSUM=true
    export CCACHE_PCH_EXTSUM
    # The header's name follows -Xclang, where ccache leaves a path absolute: relative to the build folder, as
    # ccache makes the other paths under the checkout.
    if [ -n "$root" ]; then
      for argument in "$@"; do
        shift
        case "$argument" in
          "$root"/*) argument=$(realpath -m --relative-to="$PWD" "$argument") ;;
        esac
        set -- "$@" "$argument"
      done
    fi
    exec ccache "$@"
    ;;
esac
rm -f "$output.sum"
# The header's build names the header by its absolute path: another checkout's build of it is not this one's, so
# its compile is cached without the base folder (clang's own -Xclang -include keeps that path in the hash anyway,
# the GNU-style -include that CMake writes where g++ is the configured compiler would not).
env -u CCACHE_BASEDIR ccache "$@" || exit $?
# Without a dependency file there is nothing to vouch for the header's inputs: the compiles hash the header.
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0
{
  for argument in "$@"; do
    if [ -n "$root" ]; then
      printf '%s\n' "$argument" | sed "s#$root#@#g"
    else
      printf '%s\n' "$argument"
    fi
  done
  sed -e 's/\\$//' -e 's/^[^:]*: *//' "$depfile" | tr ' ' '\n' | while read -r file; do
    [ -n "$file" ] && [ -f "$file" ] && cat "$file"
  done
} | sha256sum >"$output.sum.tmp" && mv "$output.sum.tmp" "$output.sum"
