#!/usr/bin/env bash
# Takes the pictures in docs/ again: builds PenRook, runs the application test that
# pictures each window under the test X server (the same one the test suite runs), and
# copies its pictures into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export WEBKIT_DISABLE_DMABUF_RENDERER=1
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  bash -c 'cd build && ctest --output-on-failure -R "^app/screenshots$"'
for picture in splash editor-light editor-dark settings about; do
  cp "build/screenshots/$picture.png" "docs/$picture.png"
done
echo "Pictures copied into docs/: splash, editor-light, editor-dark, settings, about."
