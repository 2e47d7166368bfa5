#!/usr/bin/env bash
# gbavantro-launcher-check startup: the model and bindings start-up road in a fresh working
# folder, as the launcher's entry function runs it.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() { echo "$*" >&2; exit 1; }

printf '[Launcher]\nskip_launcher = 0\n' > config.ini
out=$("$tool" startup --bind 1 4 26 --hotkey 0 Return ctrl+shift --hotkey 9 0 none)
grep -qxF "key_rows[0][4]=W" <<<"$out" || fail "rows: $out"
grep -qxF "key_rows[0][0]=Up" <<<"$out" || fail "rows: $out"
grep -qxF "hotkey_rows[0]=Ctrl+Shift+Return" <<<"$out" || fail "hotkeys: $out"
grep -qxF "hotkey_rows[9]=(unbound)" <<<"$out" || fail "hotkeys: $out"
grep -qxF "hotkey_rows[2]=Shift+P" <<<"$out" || fail "hotkeys: $out"
grep -qxF "a       = W" keybinds.ini || fail "keybinds.ini: $(cat keybinds.ini)"
[ "$(cat config.ini)" = "$(printf '[Launcher]\nskip_launcher = 0\n\n[KeyMap]\nFullscreen = Ctrl+Shift+Return\nDisplayPerf = None')" ] \
  || fail "config.ini: $(cat -A config.ini)"
# The next start reads both back.
out=$("$tool" startup)
grep -qxF "key_rows[0][4]=W" <<<"$out" || fail "reloaded rows: $out"
grep -qxF "hotkey_rows[0]=Ctrl+Shift+Return" <<<"$out" || fail "reloaded hotkeys: $out"
echo "startup check agrees"
