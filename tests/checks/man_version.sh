#!/bin/sh
# The manual pages name the project's version: man_version.sh VERSION PAGE...
version=$1
shift
for page in "$@"; do
    grep -qF "\"Scrivox $version\"" "$page" || { echo "$page does not name Scrivox $version" >&2; exit 1; }
done
