#!/bin/sh
# Builds the reader's libFuzzer target with clang and runs it for a bounded time.
# Usage: run_fuzz.sh <source root> <work dir> [seconds]
# Exit 77 (skipped) when clang or its fuzzer runtime is missing; non-zero on any finding.
set -u
SRC=$1
WORK=$2
SECONDS_TO_RUN=${3:-25}

CXX=$(command -v clang++ || true)
if [ -z "$CXX" ]; then
    echo "clang++ not found: fuzzing skipped"
    exit 77
fi
mkdir -p "$WORK" || exit 1

# A toolchain that cannot link a fuzzer at all means skip, not fail.
printf '#include <cstdint>\n#include <cstddef>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
    > "$WORK/probe.cpp"
if ! "$CXX" -fsanitize=fuzzer,address,undefined "$WORK/probe.cpp" -o "$WORK/probe" >"$WORK/probe.log" 2>&1; then
    echo "clang++ cannot build a libFuzzer target: fuzzing skipped"
    cat "$WORK/probe.log"
    exit 77
fi

cmake -S "$SRC/tests/fuzz" -B "$WORK/build" -DCMAKE_CXX_COMPILER="$CXX" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLIX_SRC="$SRC/src" >"$WORK/configure.log" 2>&1 \
    || { cat "$WORK/configure.log"; exit 1; }
cmake --build "$WORK/build" -j2 || exit 1

# Seeds: a few real MP3 starts and ends from lame, and small hand-made headers.
SEEDS="$WORK/seeds"
mkdir -p "$SEEDS" "$WORK/corpus" "$WORK/artifacts"
if command -v sox >/dev/null 2>&1 && command -v lame >/dev/null 2>&1; then
    TMP="$WORK/tmp"
    mkdir -p "$TMP"
    sox -q -n -r 44100 -c 2 -b 16 "$TMP/s.wav" synth 0.3 sine 440 gain -6 2>/dev/null
    sox -q -n -r 16000 -c 1 -b 16 "$TMP/m.wav" synth 0.3 sine 440 gain -6 2>/dev/null
    sox -q -n -r 8000 -c 1 -b 16 "$TMP/e.wav" synth 0.3 sine 440 gain -6 2>/dev/null
    lame --quiet -b 128 "$TMP/s.wav" "$SEEDS/cbr.mp3"
    lame --quiet -V 2 "$TMP/s.wav" "$SEEDS/vbr.mp3"
    lame --quiet -V 2 --id3v1-only --tt Title --ta Artist --tn 3 "$TMP/m.wav" "$SEEDS/mpeg2_tag.mp3"
    lame --quiet -V 2 "$TMP/e.wav" "$SEEDS/mpeg25.mp3"
    lame --quiet -b 64 --id3v2-only "$TMP/s.wav" "$SEEDS/id3v2.mp3"
    rm -rf "$TMP"
fi
printf '\377\373\220\144' > "$SEEDS/header"
printf '\377\373\000\144' > "$SEEDS/freeformat"
printf 'TAG' > "$SEEDS/marker"

"$WORK/build/fuzz_audioinfo" "$WORK/corpus" "$SEEDS" \
    -max_total_time="$SECONDS_TO_RUN" -max_len=12288 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$WORK/artifacts/" -print_final_stats=1 >"$WORK/fuzz.log" 2>&1
rc=$?
tail -n 25 "$WORK/fuzz.log"
if [ $rc -ne 0 ]; then
    echo "fuzzer found a problem (exit $rc); inputs in $WORK/artifacts"
    exit 1
fi
echo "fuzzing: no findings in ${SECONDS_TO_RUN}s"
exit 0
