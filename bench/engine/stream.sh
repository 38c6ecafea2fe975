#!/usr/bin/env bash
# Internet streams from the station server of tests/support on 127.0.0.1,
# a 128 kbit/s MP3 station sent at its own pace (as a real one is):
#  - CPU of the engine playing the station beside playing the same MP3
#    file, both at real-time pace, interleaved runs (target <= 1.1x);
#  - the time from the command to sound, with the station sending a burst
#    at connect (as Icecast does) and with one that sends only at its pace
#    (the pre-buffer, 2 s of the station's rate by its icy-br, fills at
#    that pace; target <= 0.5 s plus the pre-buffer);
#  - memory (RSS) while the station plays for MINUTES (default 10): flat.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
RUNS=${RUNS:-3}
SECONDS_PLAYED=${SECONDS_PLAYED:-20}
MINUTES=${MINUTES:-10}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target orlix_engine_bench orlix_stream_bench -j2 >/dev/null
ENGINE=$BUILD/bench/engine/orlix_engine_bench
STREAM=$BUILD/bench/engine/orlix_stream_bench

WORK=$(mktemp -d)
mkfifo "$WORK/in"
cleanup() { exec 4>&- 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
sox -n -r 44100 -c 2 -b 16 "$WORK/song.wav" synth 60 pinknoise synth 60 sine mix 200-4000 gain -10
lame --quiet -b 128 "$WORK/song.wav" "$WORK/song.mp3"
# The server runs while its input stays open.
python3 tests/support/stream_server.py "$WORK" < "$WORK/in" > "$WORK/port" &
exec 4> "$WORK/in"
for _ in $(seq 50); do grep -q PORT "$WORK/port" 2>/dev/null && break; sleep 0.1; done
PORT=$(awk '{ print $2 }' "$WORK/port")
STATION="http://127.0.0.1:$PORT/song.mp3?loop=1&metaint=16000&titles=One|Two&every=20&name=Bench&br=128&pace=16000"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
unset SDL_DISKAUDIODELAY

steady() { "$@" 2>/dev/null | awk '$1 == "steady_cpu_per_audio_s" { print $2 }'; }
echo "CPU per second of audio, $SECONDS_PLAYED s each, interleaved:"
printf "%-4s %12s %12s %7s\n" run file stream ratio
for i in $(seq "$RUNS"); do
  f=$(steady "$ENGINE" play "$WORK/song.mp3" "$SECONDS_PLAYED")
  s=$(steady "$ENGINE" play "$STATION" "$SECONDS_PLAYED")
  awk -v i="$i" -v f="$f" -v s="$s" 'BEGIN { printf "%-4s %12.6f %12.6f %7.2f\n", i, f, s, s / f }'
done
echo "target: stream/file <= 1.1"

echo
echo "From the command to sound (pre-buffer: 2 s of a 128 kbit/s station, 32000 bytes):"
for kind in burst paced; do
  url=$STATION
  [ $kind = burst ] && url="http://127.0.0.1:$PORT/song.mp3?loop=1&metaint=16000&titles=One&name=Bench&br=128"
  for i in $(seq "$RUNS"); do
    "$STREAM" sound "$url" 2>/dev/null | awk -v k=$kind '$1 == "to_sound_s" { printf "%-6s %s s\n", k, $2 }'
  done
done
echo "target: <= 0.5 s plus the pre-buffer's fill (burst: at once; paced: 2 s)"

echo
echo "Memory while the station plays for $MINUTES min:"
"$STREAM" memory "$STATION" $((MINUTES * 60)) 30 2>/dev/null | tee "$WORK/rss" | awk '{ printf "%6s s %8s kB\n", $2, $4 }'
awk 'NR == 2 { a = $4 } END { if (a) printf "growth after the first minute: %d kB\n", $4 - a }' "$WORK/rss"
