#!/bin/sh
# Checks that the installed library keeps its names to itself: every global
# symbol that an archive defines belongs to the namespace scrivox (functions,
# variables, and what the compiler makes for its classes), so that a program
# linking it may have a `node` or an `isblank` of its own. Weak copies of the
# C++ library's inline functions, which an unoptimised build keeps, and what
# the compiler adds of its own (clang's terminate helper, the sanitizer's
# markers) are not names of ours.
# usage: library_symbols.sh <nm> <archive>...
set -u
nm=$1
shift
ours='^_Z\(T[VIST]\|GV\)\?NK\?7scrivox'
cxx_library='^[WVu] _Z\(T[VIST]\|GV\)\?\(NK\?\)\?\(St\|9__gnu_cxx\)'
status=0
for archive in "$@"; do
    # "type name" of each global symbol defined, mangled.
    symbols=$("$nm" --defined-only -g "$archive" | sed -n 's/^[0-9a-fA-F]* \([A-Za-z]\) /\1 /p')
    [ -n "$symbols" ] || { echo "$archive defines no symbol at all"; status=1; }
    outside=$(printf '%s\n' "$symbols" | grep -v "$cxx_library" |
        grep -v '^[A-Za-z] \(DW\.ref\.__gxx_personality_v0\|__clang_call_terminate\|__odr_asan\.\|__asan_\)' |
        sed 's/^[A-Za-z] //' | grep -v "$ours" | grep -v '^$')
    if [ -n "$outside" ]; then
        echo "$archive defines global symbols outside the namespace scrivox:"
        printf '%s\n' "$outside" | { c++filt 2>/dev/null || cat; } | sed 's/^/  /'
        status=1
    fi
done
exit $status
