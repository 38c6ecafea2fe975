#!/usr/bin/env python3
"""Media controls of the real orlix program over MPRIS2, under its own Xvfb
and the session bus this script runs in (ctest starts it in
dbus-run-session). The client is playerctl and gdbus, the signals are read
by dbus-monitor, the sound is what the SDL disk driver captured.

usage: run_mpris.py ORLIX SKINS_DIR [case ...]
"""
import os
import subprocess
import sys
import tempfile
import shutil
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e as e2e   # noqa: E402  (reads the same arguments)
from run_e2e import check, heard, make_song, Display, Orlix   # noqa: E402
from e2e_common import wait_for   # noqa: E402

CASES = sys.argv[3:] or ["controls", "raise", "nobus", "notify"]
SERVICE = "org.mpris.MediaPlayer2.orlix"
PATH = "/org/mpris/MediaPlayer2"


class BusOrlix(Orlix):
    """The program as run_e2e starts it, but on the session bus given (that
    script keeps its runs off any bus)."""

    def __init__(self, display, songs, bus, conf=None):
        self.dir = tempfile.mkdtemp(prefix="orlix-mpris-")
        # the settings kept beside the program; the output is listened to as
        # 16-bit stereo
        with open(os.path.join(self.dir, "orlix.conf"), "wb") as f:
            f.write((conf or b"") + b"\n" + e2e.OUTPUT_S16)
        self.exe = os.path.join(self.dir, "orlix")
        shutil.copy2(e2e.ORLIX, self.exe)
        self.list_bytes = b"".join(os.fsencode(s) + b"\r\n" for s in songs)
        with open(os.path.join(self.dir, "list.txt"), "wb") as f:
            f.write(self.list_bytes)
        self.list_inode = os.stat(os.path.join(self.dir, "list.txt")).st_ino
        self.out = os.path.join(self.dir, "out.raw")
        env = display.env()
        env.pop("QT_QPA_PLATFORM", None)
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.out,
                   XDG_RUNTIME_DIR=os.path.join(self.dir, "xdg"), DBUS_SESSION_BUS_ADDRESS=bus)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.display = display
        self.start(env)


def ctl(*args, timeout=10):
    r = subprocess.run(["playerctl", "-p", "orlix", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=timeout)
    return r.stdout.decode().strip()


def gdbus(*args):
    return subprocess.run(["gdbus", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)


def tagged_song(folder, name, freq, title, artist, seconds=3):
    """An MP3 with only an ID3v2 tag, and its PCM as mpg123 decodes it."""
    wav = os.path.join(folder, name + ".wav")
    mp3 = os.path.join(folder, name + ".mp3")
    e2e.run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", str(seconds), "sine", str(freq), "gain", "-6"])
    e2e.run(["lame", "--quiet", "-b", "128", "--id3v2-only", "--tt", title, "--ta", artist, wav, mp3])
    return mp3, e2e.run(["mpg123", "-q", "-s", mp3])


def silent_after(o, start, seconds=1.0):
    """Whether all that the output got in the next moments is silence."""
    time.sleep(seconds)
    return not any(o.captured()[start:])


def case_controls(display, folder):
    first, pcm1 = tagged_song(folder, "first", 440, "Erste Stimme", "Künstler")
    second, pcm2 = make_song(folder, "second", 660, seconds=8)
    monitor_log = open(os.path.join(folder, "monitor.txt"), "wb")
    monitor = subprocess.Popen(["dbus-monitor", "--session", f"type='signal',path='{PATH}'"],
                               stdout=monitor_log, stderr=subprocess.DEVNULL)
    o = BusOrlix(display, [first, second], os.environ["DBUS_SESSION_BUS_ADDRESS"])
    try:
        check(wait_for(lambda: "orlix" in ctl("-l").split()), "playerctl lists the player")
        intro = gdbus("introspect", "--session", "--dest", SERVICE, "--object-path", PATH).stdout.decode()
        check(all(s in intro for s in ("interface org.mpris.MediaPlayer2 ", "interface org.mpris.MediaPlayer2.Player",
                                       "Seek(in  x Offset)", "SetPosition(in  o TrackId", "Seeked(x Position)",
                                       "readwrite d Volume", "readonly a{sv} Metadata")),
              "gdbus introspect shows both interfaces with their signatures")
        check(intro.count("interface org.freedesktop.DBus.Properties ") == 1, "and the properties interface once")
        check(ctl("metadata", "--format", "{{xesam:title}}|{{xesam:artist}}") == "Erste Stimme|Künstler",
              "title and artist of an ID3v2-only file")
        length = int(ctl("metadata", "mpris:length") or 0)
        check(2_900_000 < length < 3_100_000, f"length in microseconds ({length})")
        check(ctl("status") == "Stopped", "status Stopped before anything plays")

        ctl("play")
        check(wait_for(lambda: ctl("status") == "Playing"), "status Playing after play")
        check(o.wait_heard(pcm1), "play: the first song is heard")

        ctl("next")
        check(o.wait_heard(pcm2), "next: the second song is heard")
        check(wait_for(lambda: ctl("metadata", "xesam:title") == "second"), "the title follows: the file name")

        ctl("position", "4")
        pos = wait_for(lambda: float(ctl("position") or 0) >= 4.0)
        check(pos, "position: a seek to 4 s, read back")
        ctl("position", "2-")
        back = float(ctl("position") or 0)
        check(1.5 < back < 4.0, f"position 2-: two seconds back ({back:.2f})")

        ctl("pause")
        check(wait_for(lambda: ctl("status") == "Paused"), "status Paused after pause")
        time.sleep(0.5)   # what was queued plays out
        check(silent_after(o, len(o.captured())), "pause: silence")
        held = float(ctl("position") or 0)
        time.sleep(0.5)
        check(abs(float(ctl("position") or 0) - held) < 0.05, "the position holds while paused")
        ctl("play")
        check(wait_for(lambda: ctl("status") == "Playing"), "play while paused resumes")
        mark = len(o.captured())
        check(wait_for(lambda: any(o.captured()[mark:]), 5), "sound again after resuming")

        ctl("previous")
        check(wait_for(lambda: ctl("metadata", "xesam:title") == "Erste Stimme"), "previous: back to the first")
        ctl("stop")
        check(wait_for(lambda: ctl("status") == "Stopped"), "status Stopped after stop")
        time.sleep(0.5)
        check(silent_after(o, len(o.captured())), "stop: silence")
        check(float(ctl("position") or 1) == 0.0, "stopped at the start")

        ctl("volume", "0.25")
        check(wait_for(lambda: ctl("volume").startswith("0.25")), "volume set and read back")
        ctl("volume", "7")
        check(wait_for(lambda: ctl("volume").startswith("1")), "volume above 1 is taken as 1")

        # Set with a value of another type than the property's, or one it
        # cannot take: refused as InvalidArgs, and nothing changes.
        def set_prop(name, value):
            return gdbus("call", "--session", "--dest", SERVICE, "--object-path", PATH, "--method",
                         "org.freedesktop.DBus.Properties.Set", "org.mpris.MediaPlayer2.Player", name, value)
        def state():
            return ctl("shuffle"), ctl("loop"), ctl("volume")
        before = state()
        for name, value, error in [
                ("Shuffle", "<'yes'>", "InvalidArgs"), ("Shuffle", "<1>", "InvalidArgs"),
                ("Shuffle", "<(true,)>", "InvalidArgs"),
                ("LoopStatus", "<42>", "InvalidArgs"), ("LoopStatus", "<true>", "InvalidArgs"),
                ("LoopStatus", "<'Sometimes'>", "InvalidArgs"),
                ("Volume", "<'loud'>", "InvalidArgs"), ("Volume", "<1>", "InvalidArgs"),
                ("Volume", "<[0.5]>", "InvalidArgs"),
                ("Rate", "<'fast'>", "InvalidArgs"), ("Rate", "<2.0>", "InvalidArgs"),
                ("PlaybackStatus", "<'Playing'>", "PropertyReadOnly"), ("Loudness", "<1.0>", "UnknownProperty")]:
            r = set_prop(name, value)
            said = r.stderr.decode(errors="replace").strip()
            check(r.returncode != 0 and f"org.freedesktop.DBus.Error.{error}:" in said,
                  f"Set {name} {value}: {error}: {said[:160]}")
        check(state() == before, f"and nothing changed: {state()} (was {before})")
        for name, value in [("Shuffle", "<true>"), ("LoopStatus", "<'Track'>"), ("Volume", "<0.5>"), ("Rate", "<1.0>")]:
            r = set_prop(name, value)
            check(r.returncode == 0, f"Set {name} {value} is taken: {r.stderr[:160]!r}")
        check(wait_for(lambda: state()[:2] == ("On", "Track") and state()[2].startswith("0.50")),
              f"and shows: {state()}")

        bad = gdbus("call", "--session", "--dest", SERVICE, "--object-path", PATH,
                    "--method", "org.mpris.MediaPlayer2.Player.Seek", "'not a number'")
        check(bad.returncode != 0, "Seek with a string is refused")
        stale = gdbus("call", "--session", "--dest", SERVICE, "--object-path", PATH,
                      "--method", "org.mpris.MediaPlayer2.Player.SetPosition", "/org/orlix/track/999", "1000000")
        check(stale.returncode == 0 and float(ctl("position") or 1) == 0.0, "SetPosition of a stale track is ignored")

        gdbus("call", "--session", "--dest", SERVICE, "--object-path", PATH, "--method", "org.mpris.MediaPlayer2.Quit")
        check(o.wait_exit() == 0, "Quit ends the program")
        check(o.list_replaced() and o.list_txt() == o.list_bytes, "Quit saves list.txt as the close button does")
    finally:
        o.finish()
        monitor.terminate()
        monitor.wait()
        monitor_log.close()
    log = open(os.path.join(folder, "monitor.txt"), "rb").read().decode(errors="replace")
    check("PropertiesChanged" in log and '"PlaybackStatus"' in log and '"Playing"' in log,
          "dbus-monitor saw PropertiesChanged with the status")
    check('"Metadata"' in log and '"Volume"' in log, "dbus-monitor saw PropertiesChanged with metadata and volume")
    check("member=Seeked" in log, "dbus-monitor saw Seeked")


def case_raise(display, folder):
    """Under a window manager: Raise brings back a minimised player."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=display.env(), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    song, _ = make_song(folder, "tone", 440, seconds=2)
    o = None
    try:
        time.sleep(1)   # the manager takes over the screen
        o = BusOrlix(display, [song], os.environ["DBUS_SESSION_BUS_ADDRESS"])
        window = o.wait_window("Orlix")
        def wm_state():
            return o.x("xprop", "-id", window, "WM_STATE")
        check(wait_for(lambda: "Normal" in wm_state(), 5), f"shown: {wm_state().strip()}")
        o.x("xdotool", "windowminimize", window)
        check(wait_for(lambda: "Iconic" in wm_state(), 5), f"minimised: {wm_state().strip()}")
        r = gdbus("call", "--session", "--dest", SERVICE, "--object-path", PATH, "--method",
                  "org.mpris.MediaPlayer2.Raise")
        check(r.returncode == 0, f"Raise answers: {r.stderr!r}")
        check(wait_for(lambda: "Normal" in wm_state(), 5), f"Raise restores it: {wm_state().strip()}")
    finally:
        if o:
            o.finish()
        wm.terminate()
        wm.wait()


def case_nobus(display, folder):
    song, _ = make_song(folder, "tone", 440, seconds=2)
    o = BusOrlix(display, [song], "unix:path=" + os.path.join(folder, "no-bus-here"))
    try:
        o.proc.terminate()
        o.wait_exit()
        err = o.stderr()
        check(err.count("no D-Bus session bus") == 1, "without a session bus the player runs and says so once")
    finally:
        o.finish()


def case_notify(display, folder):
    """Song notifications, once turned on: each song change is told to the
    notification server (a small one of the test's, seen by dbus-monitor
    too) and replaces the one before; turned off, nothing is sent. The song
    opened at start-up, beside the window just shown, is not told."""
    first, _ = tagged_song(folder, "first", 440, "Erste Stimme", "Künstler")
    second, _ = tagged_song(folder, "second", 660, "Zweite", "Band")
    server = subprocess.Popen([os.environ["ORLIX_NOTIFYD"]], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    monitor_log = open(os.path.join(folder, "notify-monitor.txt"), "wb")
    monitor = subprocess.Popen(["dbus-monitor", "--session", "interface='org.freedesktop.Notifications'"],
                               stdout=monitor_log, stderr=subprocess.DEVNULL)
    told = []
    try:
        check(server.stdout.readline().strip() == b"ready", "the notification server holds its name")
        import threading
        threading.Thread(target=lambda: told.extend(l.decode().rstrip("\n") for l in server.stdout),
                         daemon=True).start()
        for on, wanted in ((b"false", []),
                           (b"true", ["0|Zweite|Band", "101|Erste Stimme|Künstler"])):
            del told[:]
            o = BusOrlix(display, [first, second], os.environ["DBUS_SESSION_BUS_ADDRESS"],
                         conf=b"[desktop]\nnotify=" + on + b"\n")
            try:
                check(wait_for(lambda: "orlix" in ctl("-l").split()), "playerctl lists the player")
                for step in ("next", "previous"):
                    ctl(step)
                    time.sleep(0.5)
                check(wait_for(lambda: told == wanted, 5), f"notify={on.decode()}: told {told}, wanted {wanted}")
                o.proc.terminate()
                o.wait_exit()
                check("notifications" not in o.stderr(), f"nothing said on stderr: {o.stderr()[:300]!r}")
            finally:
                o.finish()
    finally:
        server.terminate()
        server.wait()
        monitor.terminate()
        monitor.wait()
        monitor_log.close()
    log = open(os.path.join(folder, "notify-monitor.txt"), "rb").read().decode(errors="replace")
    check(log.count("member=Notify") == 2, f"dbus-monitor saw the two Notify calls: {log.count('member=Notify')}")


def main():
    if not shutil.which("playerctl") or "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("needs playerctl and a session bus (run in dbus-run-session)")
        return 1
    with Display() as display:
        for name in CASES:
            print(f"== {name}", flush=True)
            folder = tempfile.mkdtemp(prefix="orlix-mpris-")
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
