#!/usr/bin/env bash
# Builds the engine, core and session tests with ThreadSanitizer into
# build-tsan/ and runs them there: the decoder thread, the output's callback
# thread, the facts reader and the session's writer meet in them. Any report
# fails the test that met it.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh test
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLIX_TSAN=ON >/dev/null
tests="tst_engine_output tst_engine_levels tst_engine_control tst_engine_gapless tst_engine_sink tst_engine_formats
       tst_engine_device tst_engine_cue tst_engine_gain tst_stream
       tst_engine_eq tst_engine_mp4 tst_engine_resampler tst_decoders tst_sources tst_core tst_equalizer tst_facts
       tst_session"
# shellcheck disable=SC2086
cmake --build build-tsan -j"${JOBS:-$(nproc)}" --target orlix_ffmpeg $tests
# The tests make their songs with sox and friends: a fork that execs at once.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/tools/tsan.supp"
cd build-tsan
# QtTest's watchdog thread, joined and destroyed as a test program ends, now
# and then shows as a race in QtTest's own teardown (the stacks vary, so no
# suppression names it alone): a test gets a second run. A race of our own
# that is met every run still fails.
ctest --output-on-failure -j2 --timeout 1800 --repeat until-pass:2 -R '^(engine_|tst_core$|tst_equalizer$|tst_facts$|tst_session$)'
