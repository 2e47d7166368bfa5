# Sourced by the launcher window scripts: a running launcher followed by the frames its text log
# (GBAVANTRO_TEST_TEXT_LOG) counts, not by the clock, since a loaded machine draws fewer frames a
# second. Each wait is a hang guard of a minute.

frames() { grep -c '^--- frame' "$1" 2>/dev/null; }

after_frames() {  # after_frames <log> <n>: waits until n more frames are logged
  local want=$(($(frames "$1") + $2))
  for _ in $(seq 1 600); do
    [ "$(frames "$1")" -ge "$want" ] && return 0
    sleep 0.1
  done
  return 1
}
