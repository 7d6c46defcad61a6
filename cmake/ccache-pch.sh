#!/bin/sh
# The compiler launcher of the files that use the test programs' precompiled header (KOLVAET_TEST_PCH in
# cmake/KolvaEt.cmake): ccache caches such a compile only when its sloppiness allows the header's macros and
# time stamps, so these are added to what the cache is configured with.
configured=$(ccache -k sloppiness 2>/dev/null)
CCACHE_SLOPPINESS="${configured:+$configured, }pch_defines, time_macros"
export CCACHE_SLOPPINESS
exec ccache "$@"
