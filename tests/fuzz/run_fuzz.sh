#!/bin/sh
# Builds the libFuzzer targets of the file-information, tag, playlist-file, cue-sheet and skin-text readers, the
# station metadata parser and of the decoders with clang and runs each for a bounded time.
# Usage: run_fuzz.sh <source root> <work dir> [seconds]
# Exit 77 (skipped) when clang or its fuzzer runtime is missing; non-zero on any finding.
set -u
SRC=$1
WORK=$2
SECONDS_TO_RUN=${3:-25}
DICT="$SRC/tests/fuzz/media.dict"
# Seeds of what small ones do not grow into in the time: nests a few thousand
# atoms deep and runs of blocks or chunks past what a reader should walk.
# Nests deep enough to overflow a reader that recurses per level (100 000
# atoms, 800 KB) are each run once, whole: as seeds, their mutants would
# take most of the time.
DEEP="python3 $SRC/tests/fuzz/deep_seeds.py"
NEST_DEPTH=3000
OVERFLOW_DEPTH=100000
RUN_LENGTH=4096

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
mkdir -p "$SEEDS" "$WORK/artifacts"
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

# Tag seeds: ID3v2 tags of each version written byte by byte.
TAGS="$WORK/tag_seeds"
mkdir -p "$TAGS"
[ -f "$SEEDS/id3v2.mp3" ] && head -c 4096 "$SEEDS/id3v2.mp3" > "$TAGS/lame.mp3"
printf 'ID3\003\000\000\000\000\000\031TIT2\000\000\000\005\000\000\000SongTPE1\000\000\000\002\000\000\000A' > "$TAGS/v23"
printf 'ID3\004\000\100\000\000\000\037\000\000\000\006\001\000TIT2\000\000\000\005\000\003\003Song' > "$TAGS/v24"
printf 'ID3\002\000\200\000\000\000\014TT2\000\000\005\000\377\000\351a' > "$TAGS/v22"
# And the start of each other kind of file TagLib is given, tagged.
TMP="$WORK/tmp"
mkdir -p "$TMP"
if command -v sox >/dev/null 2>&1 && sox -q -n -r 8000 -c 1 -b 16 "$TMP/t.wav" synth 0.05 sine 440 2>/dev/null; then
    command -v flac >/dev/null 2>&1 && flac -s -f --no-padding -T TITLE=T -T ARTIST=A -T TRACKNUMBER=1 -T DATE=2000 \
        -T REPLAYGAIN_TRACK_GAIN=-1.5dB -o "$TMP/t.flac" "$TMP/t.wav" 2>/dev/null
    command -v oggenc >/dev/null 2>&1 && oggenc -Q -t T -a A -c REPLAYGAIN_TRACK_PEAK=0.5 -o "$TMP/t.ogg" "$TMP/t.wav"
    command -v opusenc >/dev/null 2>&1 && opusenc --quiet --title T --comment R128_TRACK_GAIN=-256 "$TMP/t.wav" "$TMP/t.opus"
    command -v ffmpeg >/dev/null 2>&1 && ffmpeg -v error -y -i "$TMP/t.wav" -c:a aac -movflags +faststart \
        -metadata title=T -metadata track=2 "$TMP/t.m4a" && ffmpeg -v error -y -i "$TMP/t.wav" -metadata title=T "$TMP/i.wav"
    for f in t.flac t.ogg t.opus t.m4a i.wav; do
        [ -f "$TMP/$f" ] && head -c 4096 "$TMP/$f" > "$TAGS/$f"
    done
    [ -f "$TMP/t.flac" ] && $DEEP flac "$TMP/t.flac" "$TAGS/padding.flac" $RUN_LENGTH
    [ -f "$TMP/i.wav" ] && $DEEP wav "$TMP/i.wav" "$TAGS/junk.wav" $RUN_LENGTH
fi
rm -rf "$TMP"
$DEEP mp4 "$TAGS" $NEST_DEPTH

# Playlist seeds: an extended M3U and a PLS (the first byte picks the kind).
LISTS="$WORK/list_seeds"
mkdir -p "$LISTS"
printf '\000#EXTM3U\r\n#EXTINF:12,A - B\r\nsongs/a.mp3\r\nfile:///x/%%41.mp3\r\nhttp://h/s\r\n' > "$LISTS/m3u"
printf '\001[playlist]\nFile2=b.mp3\nFile1=/a.mp3\nNumberOfEntries=2\n' > "$LISTS/pls"

# Cue sheet seeds: a sheet with every line read (the first byte 0: text),
# and a FLAC file's CUESHEET block behind its STREAMINFO (1: FLAC).
CUES="$WORK/cue_seeds"
mkdir -p "$CUES"
printf '\000REM GENRE Rock\nREM DATE 2001\nREM REPLAYGAIN_ALBUM_GAIN -3.1 dB\nPERFORMER "P"\nTITLE "T"\nFILE "a.flac" WAVE\n  TRACK 01 AUDIO\n    TITLE "x"\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:01:00\n    INDEX 01 00:02:00\nFILE "b.wav" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n' > "$CUES/text"
if command -v flac >/dev/null 2>&1 && command -v sox >/dev/null 2>&1; then
    TMP="$WORK/tmp"
    mkdir -p "$TMP"
    sox -q -R -r 44100 -c 2 -n -b 16 "$TMP/c.wav" synth 0.5 sine 440 2>/dev/null
    printf 'FILE "c.wav" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:00:20\n' > "$TMP/c.cue"
    flac -s -f --no-padding --cuesheet="$TMP/c.cue" -T "CUESHEET=$(cat "$TMP/c.cue")" -o "$TMP/c.flac" "$TMP/c.wav" 2>/dev/null \
        && { printf '\001'; head -c 8192 "$TMP/c.flac" | tail -c +5; } > "$CUES/flac"
    rm -rf "$TMP"
fi

# Skin text seeds: every key once, and a few lines that are not keys.
SKINTEXTS="$WORK/skintext_seeds"
mkdir -p "$SKINTEXTS"
printf '# a skin\nname = Seed\nauthor = Me\nlist.text = #00ff00\nlist.background = #000000\nlist.highlight = #0000ff\nlist.highlighttext = #ffffff\nlist.font = Sans\ncaption = #00ff00\nmute = #ffff00\nlcd = #00ff00\nscope.line = #00ffff\nscope.base = #808080\nlevel.low = #000080\nlevel.mid = #0000ff\nlevel.high = #00ffff\n' > "$SKINTEXTS/all"
printf '\357\273\277name=x\r\njunk\n=\nlcd=#zzzzzz\n' > "$SKINTEXTS/junk"

# A station's body: metaint and piece size, then audio and blocks.
ICYS="$WORK/icy_seeds"
mkdir -p "$ICYS"
printf '\002\003abc\002StreamTitle='"'"'A - B'"'"';\000\000\000\000\000\000\000\000\000\000\000\000defgh\000' > "$ICYS/titles"

# Decoder seeds: short files of each kind behind the byte that picks the
# decoder (0 FLAC, 1 Vorbis, 2 Opus, 3 WAV, 4 by content).
DECODERS="$WORK/decoder_seeds"
mkdir -p "$DECODERS"
if command -v sox >/dev/null 2>&1; then
    TMP="$WORK/tmp"
    mkdir -p "$TMP"
    sox -q -R -r 8000 -c 2 -n -b 16 "$TMP/d.wav" synth 0.1 sine 440 gain -6 2>/dev/null
    sox -q -R -r 8000 -c 6 -n -b 24 "$TMP/d6.wav" synth 0.05 sine 440 gain -6 2>/dev/null
    sox -q -R -r 48000 -c 1 -n -b 16 "$TMP/d48.wav" synth 0.05 sine 440 gain -6 2>/dev/null
    seed() {   # seed KIND-BYTE NAME FILE
        [ -f "$3" ] && { printf "\\$(printf '%03o' "$1")"; cat "$3"; } > "$DECODERS/$2"
    }
    command -v flac >/dev/null 2>&1 && flac -s -f --blocksize=256 -o "$TMP/d.flac" "$TMP/d.wav" \
        && flac -s -f -o "$TMP/d6.flac" "$TMP/d6.wav"
    command -v oggenc >/dev/null 2>&1 && oggenc -Q -q 0 -o "$TMP/d.ogg" "$TMP/d.wav"
    command -v opusenc >/dev/null 2>&1 && opusenc --quiet --bitrate 16 "$TMP/d48.wav" "$TMP/d.opus"
    seed 0 flac "$TMP/d.flac"; seed 0 flac6 "$TMP/d6.flac"; seed 1 vorbis "$TMP/d.ogg"
    seed 2 opus "$TMP/d.opus"; seed 3 wav "$TMP/d.wav"; seed 3 wav6 "$TMP/d6.wav"
    sox -q "$TMP/d.wav" "$TMP/d.aiff" 2>/dev/null && seed 3 aiff "$TMP/d.aiff"
    seed 4 sniff_flac "$TMP/d.flac"; seed 4 sniff_opus "$TMP/d.opus"
    [ -f "$TMP/d.flac" ] && $DEEP flac "$TMP/d.flac" "$TMP/padding.flac" $RUN_LENGTH && seed 0 padding "$TMP/padding.flac"
    $DEEP wav "$TMP/d.wav" "$TMP/junk.wav" $RUN_LENGTH && seed 3 junk "$TMP/junk.wav"
    [ -f "$SEEDS/cbr.mp3" ] && seed 4 sniff_mp3 "$SEEDS/cbr.mp3"
    rm -rf "$TMP"
fi

# MP4 seeds: AAC and ALAC, the index in front and behind.
MP4S="$WORK/mp4_seeds"
mkdir -p "$MP4S"
if command -v ffmpeg >/dev/null 2>&1 && command -v sox >/dev/null 2>&1; then
    TMP="$WORK/tmp"
    mkdir -p "$TMP"
    sox -q -R -r 8000 -c 2 -n -b 16 "$TMP/m.wav" synth 0.2 sine 440 gain -6 2>/dev/null
    ffmpeg -v error -y -i "$TMP/m.wav" -c:a aac -b:a 16k -movflags +faststart "$MP4S/aac.m4a"
    ffmpeg -v error -y -i "$TMP/m.wav" -c:a aac -b:a 16k "$MP4S/aac-tail.m4a"
    ffmpeg -v error -y -i "$TMP/m.wav" -c:a alac "$MP4S/alac.m4a"
    rm -rf "$TMP"
fi
$DEEP mp4 "$MP4S" $NEST_DEPTH
NESTS="$WORK/deep_nests"
mkdir -p "$NESTS"
$DEEP mp4 "$NESTS" $OVERFLOW_DEPTH

rc=0
run() {   # run TARGET CORPUS_SEEDS MAX_LEN [-dict=FILE]
    mkdir -p "$WORK/corpus_$1"
    LSAN_OPTIONS="suppressions=$SRC/tools/sanitizers.supp:print_suppressions=0" \
    "$WORK/build/$1" "$WORK/corpus_$1" "$2" ${4:+"$4"} \
        -max_total_time="$SECONDS_TO_RUN" -max_len="$3" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$WORK/artifacts/$1-" -print_final_stats=1 >"$WORK/$1.log" 2>&1
    r=$?
    tail -n 25 "$WORK/$1.log"
    if [ $r -ne 0 ]; then
        echo "$1 found a problem (exit $r); inputs in $WORK/artifacts"
        rc=1
    fi
}
once() {   # once TARGET FILE...: each file run once
    t=$1
    shift
    "$WORK/build/$t" "$@" >"$WORK/$t-once.log" 2>&1
    r=$?
    if [ $r -ne 0 ]; then
        tail -n 25 "$WORK/$t-once.log"
        echo "$t found a problem (exit $r) in one of: $*"
        rc=1
    fi
}
run fuzz_audioinfo "$SEEDS" 12288
run fuzz_tags "$TAGS" 1048576 -dict="$DICT"
once fuzz_tags "$NESTS"/*
run fuzz_playlist "$LISTS" 8192
run fuzz_skintext "$SKINTEXTS" 70000
run fuzz_icy "$ICYS" 16384
run fuzz_cue "$CUES" 65536
run fuzz_decoders "$DECODERS" 1048576 -dict="$DICT"
run fuzz_mp4 "$MP4S" 1048576 -dict="$DICT"
once fuzz_mp4 "$NESTS"/*
[ $rc -eq 0 ] && echo "fuzzing: no findings in ${SECONDS_TO_RUN}s a target"
exit $rc
