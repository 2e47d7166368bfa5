#!/usr/bin/env bash
# leak_check_retry.sh against a stand-in for a sanitized program: a leak check that cannot run is
# made again with the sanitizer's verbosity on, then once without it (and says so); a leak the
# check finds, another failure and a success are the program's own result at once.
set -u
retry=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# The stand-in counts its runs; KIND says how its leak check ends.
cat >"$dir/program" <<'PROGRAM'
#!/usr/bin/env bash
echo x >>"$RUNS"
echo "LSAN_OPTIONS=$LSAN_OPTIONS ASAN_OPTIONS=$ASAN_OPTIONS"
checked() { [[ $ASAN_OPTIONS != *detect_leaks=0* ]]; }
case $KIND in
  tracer_crash) checked || exit 0
    echo "Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0" >&2
    echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1 ;;
  tracer_crash_once) [ "$(wc -l <"$RUNS")" -gt 1 ] && exit 0
    echo "==1==LeakSanitizer has encountered a fatal error." >&2; exit 1 ;;
  reported_by_a_test)  # a test printing the stderr of the program it started
    checked || exit 0
    echo "stderr: ==1==LeakSanitizer has encountered a fatal error."; exit 1 ;;
  leak) echo "==1==ERROR: LeakSanitizer: detected memory leaks" >&2; exit 1 ;;
  other_failure) exit 3 ;;
  clean) exit 0 ;;
esac
PROGRAM
chmod +x "$dir/program"

# case <kind> <exit> <runs> <last run's options> <"unchecked" when judged without the check, or "">
case_() {
  local kind=$1 code=$2 runs=$3 options=$4 unchecked=$5 got
  rm -f "$dir/runs"
  KIND=$kind RUNS=$dir/runs LSAN_OPTIONS=base=1 ASAN_OPTIONS=a=1 "$retry" -n "$kind" "$dir/program" \
    >"$dir/out" 2>"$dir/err"
  got=$?
  [ "$got" = "$code" ] || { echo "$kind: exit $got, expected $code" >&2; failures=$((failures + 1)); }
  [ "$(wc -l <"$dir/runs")" = "$runs" ] || { echo "$kind: $(wc -l <"$dir/runs") runs, expected $runs" >&2; failures=$((failures + 1)); }
  grep -qxF "$options" "$dir/out" || { echo "$kind: last run [$(head -1 "$dir/out")], expected [$options]" >&2; failures=$((failures + 1)); }
  if [ -n "$unchecked" ]; then
    grep -q "$kind: judged without its leak check" "$dir/err" || { echo "$kind: no note of the missing check" >&2; failures=$((failures + 1)); }
  elif grep -q "judged without" "$dir/err"; then
    echo "$kind: said it went without its check" >&2; failures=$((failures + 1))
  fi
}

verbose="LSAN_OPTIONS=base=1:verbosity=1:log_threads=1"
case_ tracer_crash 0 3 "$verbose ASAN_OPTIONS=a=1:detect_leaks=0" unchecked
case_ tracer_crash_once 0 2 "$verbose ASAN_OPTIONS=a=1" ""
case_ reported_by_a_test 0 3 "$verbose ASAN_OPTIONS=a=1:detect_leaks=0" unchecked
case_ leak 1 1 "LSAN_OPTIONS=base=1 ASAN_OPTIONS=a=1" ""
case_ other_failure 3 1 "LSAN_OPTIONS=base=1 ASAN_OPTIONS=a=1" ""
case_ clean 0 1 "LSAN_OPTIONS=base=1 ASAN_OPTIONS=a=1" ""
grep -q "Tracer caught signal 11" <(KIND=tracer_crash RUNS=$dir/runs "$retry" "$dir/program" 2>&1 >/dev/null) ||
  { echo "tracer_crash: the sanitizer's own lines were not shown" >&2; failures=$((failures + 1)); }

[ "$failures" = 0 ] || exit 1
echo "leak_check_retry.sh: retried, judged without the check and passed through as expected"
