#!/usr/bin/env bash
# Runs the whole test suite headless.
set -eu
build=${1:-build}
export QT_QPA_PLATFORM=offscreen
export QTEST_DISABLE_STACK_DUMP=1
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tolvern-xdg.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
