#!/bin/sh
# include_root_check.sh <compiler> <own header> <foreign header> -I...: compiled with a library's
# include flags, a file including one of the library's own headers compiles, and one including
# a header of a library it does not link is refused because the header is not found.
set -u
compiler=$1
own=$2
foreign=$3
shift 3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf '#include "%s"\n' "$own" > "$dir/own.cpp"
if ! "$compiler" -std=c++20 -fsyntax-only "$@" "$dir/own.cpp"; then
  echo "the library's own header $own does not compile with its include roots" >&2
  exit 1
fi

printf '#include "%s"\n' "$foreign" > "$dir/foreign.cpp"
if "$compiler" -std=c++20 -fsyntax-only "$@" "$dir/foreign.cpp" 2> "$dir/errors"; then
  echo "$foreign reached through the include roots of a library that does not link it" >&2
  exit 1
fi
if ! grep -q "$foreign: No such file" "$dir/errors"; then
  echo "the include of $foreign failed for another reason:" >&2
  cat "$dir/errors" >&2
  exit 1
fi
