#!/usr/bin/env bash
# Builds PenRook and runs every test: the native suites twice (plain, and under
# AddressSanitizer + UndefinedBehaviorSanitizer with clang, which also builds the
# fuzzers and runs each for a bounded time), then the page and application tests in
# the real engine under a private X server and D-Bus session.
#
# Every test runs without the powers that let root ignore file modes, so the
# permission-denied cases run under CI too. A test that skips fails the run. A page
# or application test that fails is run once more, and every test that passed only
# then is named at the end: flakiness is shown, never hidden.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh
CC=clang-14 CXX=clang++-14 BUILD_DIR=build-asan scripts/build.sh \
  -DPENROOK_SANITIZE=ON -DPENROOK_FUZZ=ON -DPENROOK_SHELL=OFF

# Runs a command as this user, or, for root, with the capabilities that bypass file
# permission checks dropped for it and everything it starts.
unprivileged() {
  if [ "$(id -u)" -ne 0 ]; then
    "$@"
    return
  fi
  local caps=-dac_override,-dac_read_search,-fowner,-linux_immutable
  setpriv --inh-caps="$caps" --bounding-set="$caps" -- "$@"
}

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0
skipped=()

# ctest in folder $1 with the remaining arguments; its output is kept in $logs/$2.
run_ctest() {
  local dir=$1 log=$logs/$2
  shift 2
  local rc=0
  (cd "$dir" && unprivileged ctest --output-on-failure "$@") 2>&1 | tee "$log" || rc=$?
  while IFS= read -r line; do skipped+=("$line"); done < <(grep -E '\(Skipped\)|Not Run' "$log" || true)
  return $rc
}

run_ctest build-asan native-asan -j2 || status=1
run_ctest build native -j2 -E '^(web|app)/' || status=1

# No GPU here: the web views paint through shared memory.
export WEBKIT_DISABLE_DMABUF_RENDERER=1
ui_ctest() {
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
    bash -c "cd build && $(declare -f unprivileged); unprivileged ctest --output-on-failure $*"
}
second_run=()
ui_rc=0
ui_ctest -R "'^(web|app)/'" 2>&1 | tee "$logs/ui" || ui_rc=$?
while IFS= read -r line; do skipped+=("$line"); done < <(grep -E '\(Skipped\)|Not Run' "$logs/ui" || true)
if [ $ui_rc -ne 0 ]; then
  failed_first=$(cut -d: -f2 build/Testing/Temporary/LastTestsFailed.log 2>/dev/null | sort || true)
  echo "Running the failed page and application tests once more: $(echo $failed_first)"
  retry_rc=0
  ui_ctest --rerun-failed 2>&1 | tee "$logs/ui-retry" || retry_rc=$?
  failed_again=""
  [ $retry_rc -eq 0 ] || failed_again=$(cut -d: -f2 build/Testing/Temporary/LastTestsFailed.log 2>/dev/null | sort || true)
  for t in $failed_first; do
    grep -qxF "$t" <<<"$failed_again" || second_run+=("$t")
  done
  [ $retry_rc -eq 0 ] || status=1
fi

echo
if [ ${#second_run[@]} -gt 0 ]; then
  echo "FLAKY: passed only on their second run:"
  printf '  %s\n' "${second_run[@]}"
else
  echo "No test needed a second run."
fi
if [ ${#skipped[@]} -gt 0 ]; then
  echo "SKIPPED tests fail the run (the script installs every tool the tests need):"
  printf '  %s\n' "${skipped[@]}"
  status=1
fi
exit $status
