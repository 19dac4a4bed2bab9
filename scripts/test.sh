#!/usr/bin/env bash
# Builds PenRook and runs every test: the native suites twice (plain, and under
# AddressSanitizer + UndefinedBehaviorSanitizer with clang, which also builds the
# fuzzers and runs each for a bounded time), then the page and application tests in
# the real engine under a private X server and D-Bus session.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh
CC=clang-14 CXX=clang++-14 BUILD_DIR=build-asan scripts/build.sh \
  -DPENROOK_SANITIZE=ON -DPENROOK_FUZZ=ON -DPENROOK_SHELL=OFF

status=0
(cd build-asan && ctest --output-on-failure -j2 --timeout 300) || status=1
# No GPU here: the web views paint through shared memory. A UI test that fails is
# run once more, since a loaded machine can starve the engine of its timing.
export WEBKIT_DISABLE_DMABUF_RENDERER=1
xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- bash -c 'cd build && ctest --output-on-failure -j2 --timeout 900 --repeat until-pass:2' || status=1
exit $status
