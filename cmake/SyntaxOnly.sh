#!/bin/sh
# Compiler launcher of the thread-safety check: runs the compile command it is given as a check only
# (-fsyntax-only: clang parses the file and runs its analyses, the thread-safety analysis among them, and
# generates no code), then leaves an empty file where the command would have written its object, so that the
# build's archive steps complete.
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only || exit $?
if [ -n "$out" ]; then
  : >"$out"
fi
