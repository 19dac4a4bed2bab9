#!/usr/bin/env bash
# Builds PenRook and runs every test: native tests (also under ASan + UBSan), the
# fuzzers for a bounded time, and the page and application tests in the real
# engine under a private X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh
BUILD_DIR=build-asan scripts/build.sh -DPENROOK_SANITIZE=ON -DPENROOK_SHELL=OFF
CC=clang-14 CXX=clang++-14 BUILD_DIR=build-fuzz scripts/build.sh \
  -DPENROOK_FUZZ=ON -DPENROOK_SANITIZE=ON -DPENROOK_SHELL=OFF -DPENROOK_NATIVE_TESTS=OFF

status=0
(cd build-asan && ctest --output-on-failure -j2 --timeout 300) || status=1
(cd build-fuzz && ctest --output-on-failure -R '^fuzz/' -j2) || status=1
# The UI tests and the plain native suite share one virtual display.
xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- bash -c 'cd build && ctest --output-on-failure -j2 --timeout 900' || status=1
exit $status
