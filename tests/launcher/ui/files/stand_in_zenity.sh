#!/bin/sh
# A stand-in zenity for the window tests, copied as bin/zenity: it logs its arguments to
# zenity.args ("--" after each call) and answers call n with line n of zenity.answers beside it;
# an empty or missing line cancels (exit 1).
here="$(dirname "$0")"
for arg in "$@"; do printf '%s\n' "$arg" >> "$here/zenity.args"; done
echo "--" >> "$here/zenity.args"
n=$(cat "$here/zenity.count" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" > "$here/zenity.count"
answer=$(sed -n "${n}p" "$here/zenity.answers" 2>/dev/null)
[ -z "$answer" ] && exit 1
printf '%s\n' "$answer"
