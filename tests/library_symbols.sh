#!/bin/sh
# Checks that the installed library keeps its names to itself: every global
# symbol that an archive defines belongs to the namespace scrivox, so that a
# program linking it may have a `node` or an `isblank` of its own.
# usage: library_symbols.sh <nm> <archive>...
set -u
nm=$1
shift
status=0
for archive in "$@"; do
    # Demangled names of the global symbols defined, one per line; what the
    # compiler makes for a class (its vtable, its typeinfo) is named by it.
    names=$("$nm" -C --defined-only -g "$archive" | sed -n 's/^[0-9a-fA-F]* [A-Z] //p' |
        sed 's/^\(typeinfo name for\|typeinfo for\|vtable for\|VTT for\|guard variable for\) //')
    outside=$(printf '%s\n' "$names" | grep -v '^scrivox::' | grep -v '^$')
    if [ -n "$outside" ]; then
        echo "$archive defines global symbols outside the namespace scrivox:"
        printf '%s\n' "$outside" | sed 's/^/  /'
        status=1
    fi
    [ -n "$names" ] || { echo "$archive defines no symbol at all"; status=1; }
done
exit $status
