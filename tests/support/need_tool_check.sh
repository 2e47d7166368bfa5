#!/bin/sh
# need_tool.sh as ctest sees it: a missing tool is a skip (77), a failure (1) when CI=true, and
# a present tool runs the command with its exit code passed through.
set -u
need_tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ln -s /bin/true "$dir/gbavantro-present-tool"

expect() {  # code description command...
  code=$1
  what=$2
  shift 2
  "$@" 2>/dev/null
  got=$?
  if [ "$got" -ne "$code" ]; then
    echo "$what: exit $got, expected $code" >&2
    exit 1
  fi
}

expect 77 "missing tool outside CI" env PATH="$dir" CI= "$need_tool" gbavantro-missing-tool pkg /bin/true
expect 77 "missing tool with CI=1" env PATH="$dir" CI=1 "$need_tool" gbavantro-missing-tool pkg /bin/true
expect 1 "missing tool with CI=true" env PATH="$dir" CI=true "$need_tool" gbavantro-missing-tool pkg /bin/true
expect 3 "present tool" env PATH="$dir" CI=true "$need_tool" gbavantro-present-tool pkg /bin/sh -c 'exit 3'
echo "need_tool.sh: skip, CI failure and pass-through as expected"
