#!/usr/bin/env bash
# gbavantro-launcher-check ini-set and keybinds: the INI key writer and the keyboard store as a
# user's shell sees them. Works in its own temporary folder.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() { echo "$*" >&2; exit 1; }

printf '[Video]\r\nscale = 2\r\n\r\n[keymap]\r\n# Pause = P\r\n' > config.ini
"$tool" ini-set config.ini KeyMap Pause F5
"$tool" ini-set config.ini Solar level ""
[ "$(cat config.ini)" = "$(printf '[Video]\nscale = 2\n\n[keymap]\nPause = F5\n\n[Solar]\nlevel = ')" ] \
  || fail "config.ini: $(cat -A config.ini)"
"$tool" ini-set new.ini KeyMap Quit Escape
[ "$(cat new.ini)" = "$(printf '[KeyMap]\nQuit = Escape')" ] || fail "new.ini: $(cat -A new.ini)"
mkdir folder.ini
"$tool" ini-set folder.ini KeyMap Quit Escape
[ -d folder.ini ] || fail "a folder at the path was replaced"

out=$("$tool" keybinds)
[ "$out" = "[Keybinds] Wrote keybinds.ini" ] || fail "first open: $out"
grep -qxF "select  = Right Shift" keybinds.ini || fail "keybinds.ini: $(cat keybinds.ini)"
out=$("$tool" keybinds)
[ "$out" = "[Keybinds] Loaded keybinds.ini" ] || fail "second open: $out"
"$tool" ini-set config.ini 2>/dev/null && fail "a short ini-set was accepted"
echo "store check agrees"
