# Sourced by scripts that capture a window of known colours:
#   start_helper_window BIN_DIR TITLE CLASS X Y WIDTH HEIGHT [quadrants]
# starts lumaren_window_helper.exe in the background, sets $helper to its
# process id and returns once the window is shown and painted (at most 20 s).
start_helper_window() {
  local bin=$1
  shift
  local ready
  ready=$(mktemp -u /tmp/lumaren-helper-ready.XXXXXX)
  LUMAREN_HELPER_READY="Z:$ready" "${LUMAREN_WINE:-wine64}" "$bin/lumaren_window_helper.exe" "$@" &
  helper=$!
  local waited=0
  while [ ! -e "$ready" ] && [ $waited -lt 200 ] && kill -0 "$helper" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  [ -e "$ready" ] || echo "helper-window: the window did not show within 20 s" >&2
  rm -f "$ready"
  # The window shows with its first paint; give the X server that frame.
  sleep 0.2
}
