#!/bin/sh
# A compiler launcher that compiles with another compiler than the configured one (see KOLVAET_TEST_COMPILER in
# cmake/KolvaEt.cmake): test-compiler.sh <compiler> <launcher or -> <configured compiler> <arguments>...
compiler=$1
launcher=$2
shift 3
if [ "$launcher" = - ]; then
  exec "$compiler" "$@"
fi
exec "$launcher" "$compiler" "$@"
