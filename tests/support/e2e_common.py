"""What the Python runs of the real program share: the pass/fail record,
running a tool, making a song and finding it in the captured output."""
from array import array
import os
import re
import subprocess
import time

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


# The first line of a report by AddressSanitizer, LeakSanitizer (also at the
# end by a signal) or UndefinedBehaviorSanitizer in a sanitizer build.
SANITIZER_REPORT = re.compile(r"^==\d+==(ERROR: \w*Sanitizer|\w*Sanitizer has encountered a fatal error)"
                              r"|: runtime error: ", re.M)


def check_no_sanitizer_report(stderr, what):
    """Fails the run when the program's stderr holds a sanitizer's report,
    whatever else the case checked of how it ended."""
    found = SANITIZER_REPORT.search(stderr)
    if found:
        report = stderr[stderr.rfind("\n", 0, found.start()) + 1:]
        print(report[:20000], flush=True)
        check(False, f"{what}: a sanitizer's report on stderr: {report.split(chr(10), 1)[0]!r}")


def wait_for(what, timeout=15):
    """Polls until what() gives something true (returned), or the time is up
    (then its last answer)."""
    end = time.time() + timeout
    while time.time() < end:
        v = what()
        if v:
            return v
        time.sleep(0.1)
    return what()


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw).stdout


def make_song(folder, name, freq, seconds=3):
    """A tone made by sox and lame; returns its path and its PCM as mpg123 decodes it."""
    wav = os.path.join(folder, name + ".wav")
    mp3 = os.path.join(folder, name + ".mp3")
    run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "sine", str(freq), "gain", "-6"])
    run(["lame", "--quiet", "-b", "128", wav, mp3])
    os.remove(wav)
    return mp3, run(["mpg123", "-q", "-s", mp3])


# The settings that make the program's output 16-bit stereo, as the tests
# that listen to it read it.
OUTPUT_S16 = b"[output]\nformat=s16\n"


def heard(captured, pcm):
    """Whether a stretch from the middle of the song's PCM is in the output."""
    mid = (len(pcm) // 2) & ~3
    return captured.find(pcm[mid:mid + 8192]) >= 0


def f32_as_s16(captured):
    """Float output (full scale 1.0) as 16-bit: a 16-bit song that nothing
    changed comes out of float exactly on the 16-bit grid."""
    floats = array("f")
    floats.frombytes(captured[:len(captured) & ~3])
    return array("h", (max(-32768, min(32767, round(v * 32768))) for v in floats)).tobytes()


def heard_in(path, pcm, output="s16"):
    """The same for an output file that may not exist yet, written in the
    output format given ("s16", or "f32": the default output on SDL's disk
    driver)."""
    try:
        with open(path, "rb") as f:
            captured = f.read()
    except FileNotFoundError:
        return False
    return heard(f32_as_s16(captured) if output == "f32" else captured, pcm)
