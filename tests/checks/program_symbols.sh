#!/bin/sh
# Checks which library functions each program carries: scrivox all of the
# address and string modules, scrivox2 only what the program calls.
# usage: program_symbols.sh <nm> <scrivox> <scrivox2>
set -u
nm=$1 full=$2 small=$3
status=0

# Demangled names of the functions defined in a program, one per line.
functions() {
    "$nm" -C --defined-only "$1" | sed -n 's/^[0-9a-fA-F]* [TtWw] //p'
}
full_names=$(functions "$full") || exit 1
small_names=$(functions "$small") || exit 1

# has <names> <signature start>: a function of the library's namespace whose
# demangled name begins so.
has() {
    printf '%s\n' "$1" | awk -v p="scrivox::$2" 'index($0, p) == 1 { found = 1 } END { exit !found }'
}

# One signature start per line: what the program calls, and the rest of the
# two modules.
called='ltrim(char*)
x_malloc(
x_free(void*)
xdecrypt_addr(
decrypt_addr(
check_exact_addr(char const*)'
offered='strncpy0(
xstrncpy(
strfil(
strafil(
trim(char*)
split_spaces(
isblank(char const*)
stristr(
strchr_first_of(
x_strdup(
strdcpy(
bell()
xaddr_in_list(
addr_in_list('

set -f
IFS='
'
for f in $called $offered; do
    if ! has "$full_names" "$f"; then
        echo "scrivox lacks $f"
        status=1
    fi
done
for f in $called; do
    if ! has "$small_names" "$f"; then
        echo "scrivox2 lacks $f"
        status=1
    fi
done
for f in $offered; do
    if has "$small_names" "$f"; then
        echo "scrivox2 carries $f, which it never calls"
        status=1
    fi
done
exit $status
