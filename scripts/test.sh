#!/usr/bin/env bash
# Runs the whole test suite headless.
set -eu
build=${1:-build}
export QT_QPA_PLATFORM=offscreen
export QTEST_DISABLE_STACK_DUMP=1
# The programs the tests start keep their files in the tests' own folders.
unset TOLVERN_FOLDER
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/tolvern-xdg.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
# For the sanitizer build: every finding fails its test, with a stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}
# The desktop's D-Bus library keeps a buffer for the whole run: not ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
