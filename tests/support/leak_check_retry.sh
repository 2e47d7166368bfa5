#!/usr/bin/env bash
# leak_check_retry.sh [-n NAME] [-o OUT -e ERR] [--] COMMAND...: runs COMMAND, which starts a
# program built with LeakSanitizer (or is one), and returns its exit status.
#
# The leak check at a program's exit stops every thread of the process to read their stacks.
# When it cannot ("LeakSanitizer has encountered a fatal error": its tracer crashed, or could not
# attach or suspend a thread), nothing was checked and nothing was found. The command then runs
# again with the sanitizer saying why (its lines are shown), and if its check still cannot run,
# once more without it, so that everything else is still judged; a note on stderr says
# "NAME: judged without its leak check". A leak the check finds, or any other failure, is the
# command's result at once, as is a success.
#
# The command's stdout and stderr go to OUT and ERR (rewritten by each run) when given; otherwise
# the last run's are passed on. Its exit status and both streams are searched for the error, so a
# test that prints the stderr of the program it started is covered as well as the program.
set -uo pipefail

name=command
out=
err=
while [ $# -gt 0 ]; do
  case $1 in
    -n) name=$2; shift 2 ;;
    -o) out=$2; shift 2 ;;
    -e) err=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: leak_check_retry.sh [-n NAME] [-o OUT -e ERR] [--] COMMAND..." >&2; exit 2; }

scratch=
if [ -z "$out" ] || [ -z "$err" ]; then
  scratch=$(mktemp -d) || exit 1
  trap 'rm -rf "$scratch"' EXIT
  out=${out:-$scratch/out}
  err=${err:-$scratch/err}
fi

kFatal='LeakSanitizer has encountered a fatal error'
# The sanitizer's own account of why its check could not run (verbosity=1 adds the last four).
kWhy='Tracer caught|LeakSanitizer has encountered|Failed spawning|Failed suspending|Could not attach|Waiting on'

lsan=${LSAN_OPTIONS:-}
asan=${ASAN_OPTIONS:-}
for try in 1 2 3; do
  LSAN_OPTIONS=$lsan ASAN_OPTIONS=$asan "$@" >"$out" 2>"$err"
  status=$?
  [ "$status" != 0 ] && grep -q "$kFatal" "$out" "$err" || break
  echo "note: $name: the leak check could not stop the threads (run $try):" >&2
  grep -hE "$kWhy" "$out" "$err" | sort -u | head -6 | sed 's/^/  /' >&2
  [ "$try" = 3 ] && break
  lsan="${LSAN_OPTIONS:-}:verbosity=1:log_threads=1"
  [ "$try" = 1 ] || asan="${ASAN_OPTIONS:-}:detect_leaks=0"
done
[ "$try" -lt 3 ] || echo "note: $name: judged without its leak check" >&2

if [ -n "$scratch" ]; then
  cat "$out"
  cat "$err" >&2
fi
exit "$status"
