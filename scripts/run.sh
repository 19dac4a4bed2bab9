#!/usr/bin/env bash
# Builds PenRook and starts it. Arguments are handed to the program (files to open).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --run-only
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "PenRook is built (build/penrook), but there is no display to show it on:" >&2
  echo "neither DISPLAY nor WAYLAND_DISPLAY is set. Run it from a desktop session," >&2
  echo "or under a virtual X server: xvfb-run -a build/penrook" >&2
  exit 1
fi
exec build/penrook "$@"
