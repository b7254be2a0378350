#!/usr/bin/env bash
# The main job: register the filter in the project's Wine prefix and show it
# in a real DirectShow graph.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LUMAREN_BUILD_DIR="$build"

"$root/scripts/with-wine" bash -c '
  set -e
  wine regsvr32 /s "$1/bin/LumarenScreenCapture.dll"
  echo "Registered $1/bin/LumarenScreenCapture.dll"
  wine "$1/bin/lumaren-graph-info.exe"
' demo "$build"
