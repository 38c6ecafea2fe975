#!/usr/bin/env python3
"""Cue sheets through the real orlix program, under its own Xvfb and the
session bus this script runs in (ctest starts it in dbus-run-session): a
FLAC image of three tones made here, cut into tracks by a sheet beside it
and by the same sheet inside it. The tracks played in order are the image's
decode sample for sample (SDL's disk driver, the program's output of 16-bit
stereo at 44.1 kHz); MPRIS names each track; list.txt keeps them; a sheet
on the command line adds its tracks.

usage: run_cue.py ORLIX SKINS_DIR [case ...]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e as e2e   # noqa: E402  (reads the same arguments)
from run_e2e import check, Display, Orlix   # noqa: E402
from run_mpris import BusOrlix, ctl   # noqa: E402
from e2e_common import wait_for   # noqa: E402

CASES = sys.argv[3:] or ["beside", "inside", "added", "resumed"]

SHEET = (b'PERFORMER "Band"\nTITLE "Tones"\nFILE "image.wav" WAVE\n'
         b'  TRACK 01 AUDIO\n    TITLE "Low"\n    INDEX 01 00:00:00\n'
         b'  TRACK 02 AUDIO\n    TITLE "Middle"\n    PERFORMER "Guest"\n    INDEX 00 00:01:00\n    INDEX 01 00:01:40\n'
         b'  TRACK 03 AUDIO\n    TITLE "High"\n    INDEX 01 00:04:10\n')


def image(folder):
    """image.flac of three tones, its sheet image.cue (naming image.wav, as
    rippers write it), held.flac with the sheet inside; and the PCM."""
    parts = []
    for i, freq in enumerate((300, 500, 700)):
        parts.append(os.path.join(folder, f"t{i}.wav"))
        e2e.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", parts[-1], "synth", "2", "sine", str(freq),
                 "gain", "-6"])
    wav = os.path.join(folder, "image.wav")
    e2e.run(["sox", *parts, wav])
    flac = os.path.join(folder, "image.flac")
    e2e.run(["flac", "-s", "-f", "-o", flac, wav])
    for p in parts + [wav]:
        os.remove(p)
    sheet = os.path.join(folder, "image.cue")
    with open(sheet, "wb") as f:
        f.write(SHEET)
    held = os.path.join(folder, "held.flac")
    shutil.copy(flac, held)
    e2e.run(["metaflac", "--import-cuesheet-from=" + sheet, held])
    pcm = e2e.run(["flac", "-s", "-d", "-c", "--force-raw-format", "--endian=little", "--sign=signed", flac])
    return sheet, held, pcm


def tracks(file):
    return [b"cue:" + os.fsencode(file) + b"#%d" % n for n in (1, 2, 3)]


def plays_in_order(display, file, pcm, titled):
    entries = tracks(file)
    o = BusOrlix(display, [os.fsdecode(e) for e in entries], os.environ["DBUS_SESSION_BUS_ADDRESS"])
    try:
        check(wait_for(lambda: "orlix" in ctl("-l").split()), "playerctl lists the player")
        if titled:
            check(wait_for(lambda: ctl("metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}")
                           == "Low|Band|Tones"), "MPRIS: the first track's title, performer and album")
        check(ctl("metadata", "xesam:url") == "file://" + file, "MPRIS: the URL of the sheet (or of the FLAC file)")
        length = int(ctl("metadata", "mpris:length") or 0)
        check(abs(length - 1_533_333) < 20_000, f"MPRIS: the first track's own length ({length})")
        ctl("play")
        check(wait_for(lambda: ctl("metadata", "xesam:trackNumber") == "2", 10), "the second track follows")
        if titled:
            check(wait_for(lambda: ctl("metadata", "xesam:title") == "Middle"), "MPRIS: its title")
        check(wait_for(lambda: ctl("metadata", "xesam:trackNumber") == "3", 10), "then the third")
        check(wait_for(lambda: ctl("status") == "Stopped", 10), "and the list ends")
        time.sleep(0.3)
        cap = o.captured()
        at = cap.find(pcm)
        check(at >= 0 and at % 4 == 0, "the tracks in order are the image, sample for sample")
        check(not any(cap[:at]) and not any(cap[at + len(pcm):]), "with silence only around it")
        o.proc.terminate()
        o.wait_exit()
        check(o.list_txt() == b"".join(e + b"\r\n" for e in entries), "list.txt keeps the tracks as they were")
    finally:
        o.finish()


def case_beside(display, folder):
    sheet, _, pcm = image(folder)
    plays_in_order(display, sheet, pcm, True)


def case_inside(display, folder):
    # metaflac keeps no titles: the tracks are numbered, not named
    _, held, pcm = image(folder)
    plays_in_order(display, held, pcm, False)


def case_added(display, folder):
    sheet, held, _ = image(folder)
    o = Orlix(display, [], args=[sheet, folder])
    try:
        # the folder in natural order: held.flac's own tracks, then the sheet's, not image.flac
        want = tracks(sheet) + tracks(held) + tracks(sheet)
        time.sleep(3)   # the adding runs on its own thread
        o.proc.terminate()
        o.wait_exit()
        check(o.list_txt() == b"".join(e + b"\r\n" for e in want),
              f"a sheet and a folder on the command line add tracks, not the image: {o.list_txt()!r}")
    finally:
        o.finish()


def case_resumed(display, folder):
    """Closed while playing inside the second track, started again: the same
    track plays on from the place it was left."""
    sheet, _, _ = image(folder)
    entries = [os.fsdecode(e) for e in tracks(sheet)]
    bus = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    o = BusOrlix(display, entries, bus)
    try:
        check(wait_for(lambda: "orlix" in ctl("-l").split()), "playerctl lists the player")
        ctl("next")
        check(wait_for(lambda: ctl("metadata", "xesam:title") == "Middle"), "next: the second track")
        ctl("play")
        check(wait_for(lambda: ctl("status") == "Playing"), "playing")
        ctl("position", "0.2")
        check(wait_for(lambda: float(ctl("position") or 0) >= 0.2), "a seek inside it")
        time.sleep(1.0)   # the place is kept once a second while playing
        left = float(ctl("position") or 0)
        check(ctl("metadata", "xesam:title") == "Middle" and left > 0.9, f"still in it ({left:.2f} s)")
        o.proc.terminate()
        o.wait_exit()
        with open(os.path.join(o.dir, "orlix.conf"), "rb") as f:
            conf = f.read()
    finally:
        o.finish()
    again = BusOrlix(display, entries, bus, conf=conf)
    try:
        check(wait_for(lambda: "orlix" in ctl("-l").split()), "playerctl lists the player again")
        check(wait_for(lambda: ctl("metadata", "xesam:title") == "Middle"), "started again in the same track")
        check(wait_for(lambda: ctl("status") == "Playing"), "playing again")
        now = float(ctl("position") or 0)
        check(left - 1.2 < now < left + 1.5, f"from the place it was left ({now:.2f} s, left at {left:.2f} s)")
    finally:
        again.finish()


def main():
    if not shutil.which("playerctl") or "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("needs playerctl and a session bus (run in dbus-run-session)")
        return 1
    with Display() as display:
        for name in CASES:
            print(f"== {name}", flush=True)
            folder = tempfile.mkdtemp(prefix="orlix-cue-")
            try:
                globals()["case_" + name](display, folder)
            except Exception as ex:
                check(False, f"{name}: {ex}")
            finally:
                shutil.rmtree(folder, ignore_errors=True)
    if e2e.failures:
        print("FAILED:", *e2e.failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
