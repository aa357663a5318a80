# What the fault scripts of the emulated programs share (tests/dos/faults,
# tests/os2/faults), sourced by them: a scratch directory, the count of
# checks, and the comparison of a message with the Linux program's.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0
: >"$work/err"

# expect <what> <condition...>: one check of the program $exe; a failure
# shows what the run wrote on standard error ($work/err).
expect() {
    what=$1
    shift
    if "$@"; then
        passes=$((passes + 1))
    else
        echo "FAILED: $exe: $what" >&2
        sed 's/^/  stderr: /' "$work/err" >&2
        failures=$((failures + 1))
    fi
}

# same_message <message> <reference>: the same bytes, the date and the MSGID
# serial masked.
same_message() {
    python3 - "$1" "$2" <<'PY'
import re, sys
def masked(path):
    b = bytearray(open(path, "rb").read())
    b[144:163] = b"DD Mon YY  HH:MM:SS"
    return re.sub(rb"(\x01MSGID: [^ \r]+ )[0-9a-f]{8}\r", rb"\1SSSSSSSS\r", bytes(b))
sys.exit(masked(sys.argv[1]) != masked(sys.argv[2]))
PY
}
