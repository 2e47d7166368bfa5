#!/bin/sh
# A stand-in zenity for the tests, copied as bin/zenity and put first on PATH: it logs its
# arguments to zenity.args ("--" after each call) and answers call n with line n of
# zenity.answers beside it: a path, "HANG" to never answer, or cancel (exit 1) for an empty or
# missing line.
here="$(dirname "$0")"
for arg in "$@"; do printf '%s\n' "$arg" >> "$here/zenity.args"; done
echo "--" >> "$here/zenity.args"
n=$(cat "$here/zenity.count" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" > "$here/zenity.count"
answer=$(sed -n "${n}p" "$here/zenity.answers" 2>/dev/null)
[ -z "$answer" ] && exit 1
[ "$answer" = "HANG" ] && exec sleep 30
printf '%s\n' "$answer"
