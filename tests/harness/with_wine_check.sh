#!/usr/bin/env bash
# The Wine harness: a prefix inside the given build tree, a private display,
# the command's exit status passed on, and the display stopped afterwards,
# also when the command fails.
set -u
harness=${1:?usage: with_wine_check.sh WITH_WINE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

env -u LUMAREN_WINE_SESSION -u DISPLAY -u WINEPREFIX LUMAREN_BUILD_DIR="$work" \
  "$harness" sh -c 'echo "$DISPLAY" > "$0/display"; echo "$WINEPREFIX" > "$0/prefix"
                   wine64 cmd /c echo %PROCESSOR_ARCHITECTURE% > "$0/wine64"
                   [ -x /usr/lib/wine/wine ] && wine32 cmd /c echo %PROCESSOR_ARCHITECTURE% > "$0/wine32"; exit 3' "$work"
status=$?
[ "$status" -eq 3 ] || fail "exit status $status instead of the command's 3"

display=$(cat "$work/display" 2>/dev/null)
prefix=$(cat "$work/prefix" 2>/dev/null)
case "$display" in
  :[0-9]*) ;;
  *) fail "no display was given ($display)" ;;
esac
[ "$prefix" = "$work/wineprefix" ] || fail "prefix $prefix is not inside the build tree"
[ -f "$work/wineprefix/system.reg" ] || fail "the prefix was not created"
# Each loader runs programs of its width, in the process that started it.
[ "$(tr -d '\r' <"$work/wine64" 2>/dev/null)" = AMD64 ] || fail "wine64 did not run a 64-bit program"
if [ -x /usr/lib/wine/wine ]; then
  [ "$(tr -d '\r' <"$work/wine32" 2>/dev/null)" = x86 ] || fail "wine32 did not run a 32-bit program"
fi
number=${display#:}
[ -e "/tmp/.X11-unix/X$number" ] && fail "display $display still runs after the command"
[ -e "/tmp/.X$number-lock" ] && fail "display $display left its lock"

[ $failures -eq 0 ] && echo "with-wine: private display $display stopped, status passed on"
exit $failures
