#!/bin/sh
# need_tool.sh TOOL PACKAGE COMMAND...: runs COMMAND when TOOL is on PATH. Otherwise the test
# reports itself skipped (exit 77, the tests' SKIP_RETURN_CODE), or fails when CI=true, where
# scripts/setup has installed every outside tool.
tool=$1
package=$2
shift 2
if ! command -v "$tool" >/dev/null 2>&1; then
  if [ "${CI:-}" = "true" ]; then
    echo "$tool is not on PATH (Debian package $package); with CI=true a missing outside tool fails the test" >&2
    exit 1
  fi
  echo "$tool is not on PATH (Debian package $package, installed by scripts/setup): skipped" >&2
  exit 77
fi
exec "$@"
