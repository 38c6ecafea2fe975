#!/usr/bin/env python3
"""The real program as a screen reader sees it through AT-SPI, under its
own Xvfb and the session bus this script runs in (dbus-run-session starts
the accessibility bus on demand): every skinned control named, with its
role, and Play pressed through AT-SPI plays.

usage: run_atspi.py ORLIX SKINS_DIR
"""
import os
import subprocess
import sys
import tempfile
import shutil

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e as e2e   # noqa: E402  (reads the same arguments)
from run_e2e import check, make_song, Display   # noqa: E402
from run_mpris import BusOrlix, ctl   # noqa: E402
from e2e_common import wait_for   # noqa: E402

CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_client.py")
SYSTEM_PYTHON = "/usr/bin/python3"   # where the system's pyatspi is


def seen(*args):
    r = subprocess.run([SYSTEM_PYTHON, CLIENT, "Orlix", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=60)
    return r.returncode, [l.split("|") for l in r.stdout.decode(errors="replace").splitlines() if l.count("|") == 2]


def main():
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("needs a session bus (run in dbus-run-session)")
        return 1
    os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"   # as with a screen reader running
    folder = tempfile.mkdtemp(prefix="orlix-atspi-")
    with Display() as display:
        song, pcm = make_song(folder, "tone", 440, seconds=4)
        o = BusOrlix(display, [song], os.environ["DBUS_SESSION_BUS_ADDRESS"])
        try:
            rc, nodes = seen()
            check(rc == 0 and nodes, f"AT-SPI lists the program: {rc} {len(nodes)}")
            buttons = [n for n in nodes if n[0] == "push button"]
            names = {n[1] for n in buttons}
            check(buttons and all(n[1] and "Press" in n[2] for n in buttons),
                  f"every button has a name and can be pressed: {buttons}")
            check({"Play", "Pause", "Stop", "Next song", "Previous song", "Close"} <= names,
                  f"the transport's buttons by name: {sorted(names)}")
            check(any(n[0] == "slider" and n[1] == "Position in the song" for n in nodes), "the seek bar is a slider")
            check(any(n[0] == "check box" and n[1] == "Shuffle" for n in nodes), "the shuffle lamp is a check box")
            check(not any(n[0] == "filler" and n[2] for n in nodes), "no filler offers an action")
            check(wait_for(lambda: "orlix" in ctl("-l").split()), "MPRIS lists the player")
            check(ctl("status") == "Stopped", "stopped before the press")
            rc, _ = seen("press", "Play")
            check(rc == 0, "Play pressed through AT-SPI")
            check(wait_for(lambda: ctl("status") == "Playing"), "and it plays")
            check(o.wait_heard(pcm), "the song is heard")
        finally:
            o.finish()
    shutil.rmtree(folder, ignore_errors=True)
    if e2e.failures:
        print("FAILED:", *e2e.failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
