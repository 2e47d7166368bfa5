#!/usr/bin/env bash
# with_xvfb.sh [-s "SERVER ARGS"] COMMAND...: runs COMMAND inside a fresh Xvfb of its own and
# returns its exit status. The server picks a free display number itself (-displayfd) and
# reports it, so tests running side by side (ctest -j, or several checkouts on one machine)
# never start two servers on one number or end up sharing one: `xvfb-run -a` guesses a number
# that another run may take first, and then a client loses its display when the other run ends.
set -uo pipefail
server_args=(-screen 0 1280x1024x24)
if [ "${1:-}" = "-s" ]; then
  read -r -a server_args <<<"$2"
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: with_xvfb.sh [-s \"SERVER ARGS\"] COMMAND..." >&2; exit 2; }

state=$(mktemp -d) || exit 1
Xvfb -displayfd 3 "${server_args[@]}" -nolisten tcp -noreset 3>"$state/display" >/dev/null 2>&1 &
server=$!
cleanup() {
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The number arrives once the server accepts clients; 15 s covers a loaded machine.
for _ in $(seq 1 150); do
  grep -q . "$state/display" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { echo "with_xvfb.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
number=$(head -n 1 "$state/display")
[ -n "$number" ] || { echo "with_xvfb.sh: Xvfb reported no display within 15 s" >&2; exit 1; }

DISPLAY=":$number" "$@"
