#!/bin/sh
# A compiler launcher that compiles with another compiler than the configured one (see KOLVAET_TEST_COMPILER in
# cmake/KolvaEt.cmake): test-compiler.sh <compiler> <launcher or -> <configured compiler> <arguments>...
compiler=$1
launcher=$2
shift 3
# A precompiled header's compile names its own header with -include; clang then reads the header's previous
# build beside it (g++ does not) and refuses it once the header changed: that previous build goes first.
header=0
output=""
previous=""
for argument in "$@"; do
  [ "$previous" = -x ] && [ "$argument" = c++-header ] && header=1
  [ "$previous" = -o ] && output=$argument
  previous=$argument
done
if [ "$header" = 1 ] && [ -n "$output" ]; then
  rm -f "$output"
fi
if [ "$launcher" = - ]; then
  exec "$compiler" "$@"
fi
exec "$launcher" "$compiler" "$@"
