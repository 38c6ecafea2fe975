#!/usr/bin/env bash
# Builds Orlix and its tests with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there, the
# real program under Xvfb included. Any report fails the test that met it.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh test
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLIX_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
supp="$PWD/tools/sanitizers.supp"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest --output-on-failure -j2 --timeout 1800
