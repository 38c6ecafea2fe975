#!/usr/bin/env python3
"""What the real program keeps between runs: levels, equalizer, window
places, the song and the place in it, across a kill -9; what it makes of
damaged settings files and of a place off the screen.

The program is copied into a folder it may not write (it runs as nobody
when this runs as root), so it keeps its files under $XDG_CONFIG_HOME and
$XDG_DATA_HOME as an installed program does. Each run has its own Xvfb and
a session bus of its own, open to the program's user; the clients are
playerctl and xdotool, the sound is what the SDL disk driver captured.

usage: run_session.py ORLIX SKINS_DIR [case ...]
"""
import os
import pwd
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from array import array

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import layout  # noqa: E402
import xvfb  # noqa: E402
from e2e_common import OUTPUT_S16, check, check_no_sanitizer_report, failures, make_song, run, wait_for  # noqa: E402

ORLIX = sys.argv[1]
CASES = sys.argv[3:] or ["kill", "files", "skipped"]
L = layout.load()
SCREEN = (1280, 1024)   # xvfb.Display's screen
FRAME = 4               # bytes of one stereo 16-bit frame of the output
RATE = 44100
FOLDER = object()       # a folder where a file is looked for

BUS_CONFIG = """<busconfig>
  <type>session</type>
  <listen>unix:path={}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def tone(raw):
    """The pitch of a stretch of the output, from how often the sum of its
    channels changes sign; gains and the equalizer leave it as it is."""
    s = array("h")
    s.frombytes(raw[:len(raw) // FRAME * FRAME])
    mono = [a + b for a, b in zip(s[0::2], s[1::2])]
    if len(mono) < 2 or max(map(abs, mono)) < 64:
        return 0.0
    flips = sum((a < 0) != (b < 0) for a, b in zip(mono, mono[1:]))
    return flips * RATE / 2 / len(mono)


def ini(values):
    groups = {}
    for key, v in values.items():
        group, name = key.split("/")
        groups.setdefault(group, []).append(f"{name}={v}\n")
    return "".join(f"[{g}]\n" + "".join(lines) for g, lines in groups.items()).encode()


def settings(path):
    values, group = {}, ""
    if not os.path.isfile(path):
        return values
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                group = line.strip("[]")
            elif "=" in line:
                key, v = line.split("=", 1)
                values[f"{group}/{key}"] = v
    return values


def place(path):
    """The place in the song kept in its own file, when it is there."""
    values = {}
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            for line in f.read().splitlines()[1:]:
                if line.startswith("check="):
                    break
                key, v = line.split("=", 1)
                values[f"playback/{key}"] = v
    return values


def stamp(path):
    st = os.stat(path)
    return st.st_ino, st.st_mtime_ns


def tree(path):
    """A file's bytes, or a folder's names with what each holds."""
    if os.path.isdir(path):
        return {n: tree(os.path.join(path, n)) for n in sorted(os.listdir(path))}
    with open(path, "rb") as f:
        return f.read()


class World:
    """The display, the bus, the program in a folder it may not write, and
    the songs."""

    def __init__(self, display):
        self.display = display
        self.root = tempfile.mkdtemp(prefix="orlix-session-")
        os.chmod(self.root, 0o755)
        # root writes into any folder: the program runs as nobody then
        self.user = pwd.getpwnam("nobody") if os.geteuid() == 0 else None
        self.bindir = os.path.join(self.root, "bin")
        os.makedirs(self.bindir)
        self.exe = os.path.join(self.bindir, "orlix")
        shutil.copy2(ORLIX, self.exe)
        os.chmod(self.bindir, 0o555)
        self.songs = os.path.join(self.root, "songs")
        os.makedirs(self.songs)
        config = os.path.join(self.root, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(os.path.join(self.root, "bus")))
        self.bus_proc = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address=1"],
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.bus = self.bus_proc.stdout.readline().decode().strip()
        if not self.bus:
            raise RuntimeError("dbus-daemon did not start")
        self.tools_env = dict(os.environ, DISPLAY=display.name, DBUS_SESSION_BUS_ADDRESS=self.bus)

    def home(self, name, files=()):
        """A home of its own for a run, with files: (path in it, bytes or FOLDER)."""
        home = os.path.join(self.root, name)
        for sub in ("config", "data", "runtime"):
            os.makedirs(os.path.join(home, sub), mode=0o700)
        for path, content in files:
            os.makedirs(os.path.dirname(os.path.join(home, path)), exist_ok=True)
            if content is FOLDER:
                os.makedirs(os.path.join(home, path, "kept"))
            else:
                with open(os.path.join(home, path), "wb") as f:
                    f.write(content)
        if self.user:
            for d, _, names in os.walk(home):
                for p in [d] + [os.path.join(d, n) for n in names]:
                    os.chown(p, self.user.pw_uid, self.user.pw_gid)
        return home

    def x(self, *args):
        return subprocess.run(args, env=self.tools_env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=20).stdout.decode().strip()

    def ctl(self, *args):
        return self.x("playerctl", "-p", "orlix", *args)

    def geometry(self, window):
        info = self.x("xwininfo", "-id", window)
        get = lambda key: int(info.split(key)[1].split()[0])
        return get("Absolute upper-left X:"), get("Absolute upper-left Y:"), get("Width:"), get("Height:")

    def click(self, pos):
        self.x("xdotool", "mousemove", str(pos[0]), str(pos[1]))
        time.sleep(0.15)
        self.x("xdotool", "click", "1")
        time.sleep(0.3)

    def close(self):
        self.bus_proc.terminate()
        self.bus_proc.wait()
        if not failures:
            os.chmod(self.bindir, 0o755)
            shutil.rmtree(self.root, ignore_errors=True)
        else:
            print("folder kept:", self.root)


class Orlix:
    """One run of the program with the given home."""

    def __init__(self, world, home, args=(), wait=True):
        self.world = world
        stamp = time.monotonic_ns()
        self.out = os.path.join(home, f"out-{stamp}.raw")
        self.errpath = os.path.join(world.root, f"stderr-{stamp}.txt")
        self.env = dict(os.environ, DISPLAY=world.display.name, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.out,
                        HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                        XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
                        DBUS_SESSION_BUS_ADDRESS=world.bus)
        self.env.pop("QT_QPA_PLATFORM", None)   # the program picks X11 by itself
        self.args = [os.fsencode(a) for a in args]
        self._retried = False
        self._launch()
        self.window = self.wait_window("Orlix") if wait else None

    def _launch(self):
        u = self.world.user
        as_user = dict(user=u.pw_uid, group=u.pw_gid, extra_groups=[]) if u else {}
        with open(self.errpath, "wb") as err:
            self.proc = subprocess.Popen([self.world.exe, *self.args], cwd="/", env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=err, **as_user)

    def stderr(self):
        with open(self.errpath, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_window(self, name, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            found = self.world.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                                 "--name", f"^{name}$")
            if found:
                time.sleep(0.3)   # let it paint
                return found.split()[0]
            if self.proc.poll() is not None:
                # Xvfb now and then closes a new connection right after
                # set-up when its previous client was just killed: once more.
                if not self._retried and "cannot open the display" in self.stderr():
                    self._retried = True
                    self._launch()
                    continue
                break
            time.sleep(0.1)
        raise RuntimeError(f"window {name} did not appear: {self.stderr()!r}")

    def output(self):
        try:
            with open(self.out, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def terminate(self):
        self.proc.send_signal(signal.SIGTERM)
        return self.wait_exit()

    def finish(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        check_no_sanitizer_report(self.stderr(), f"the run with stderr in {self.errpath}")


def drag(world, window, by):
    """Drags a window by a bare spot of its top strip, as a user does."""
    x, y = world.geometry(window)[:2]
    grab = (x + 120, y + 12)
    world.x("xdotool", "mousemove", str(grab[0]), str(grab[1]))
    time.sleep(0.15)
    world.x("xdotool", "mousedown", "1")
    for step in (0.5, 1.0):
        world.x("xdotool", "mousemove", str(grab[0] + int(by[0] * step)), str(grab[1] + int(by[1] * step)))
        time.sleep(0.1)
    world.x("xdotool", "mouseup", "1")
    return wait_for(lambda: world.geometry(window)[:2] == (x + by[0], y + by[1]), 5)


def case_kill(world):
    """Everything changed through the windows, MPRIS and a second launch;
    kill -9 in the second song of the second launch; started again at once."""
    first = [make_song(world.songs, n, f, seconds=1)[0] for n, f in (("one", 220), ("two", 275), ("three", 330))]
    four, _ = make_song(world.songs, "four", 440, seconds=2)
    five_hz = 660
    five, _ = make_song(world.songs, "five", five_hz, seconds=10)
    entries = lambda songs: b"".join(os.fsencode(s) + b"\r\n" for s in songs)
    home = world.home("kill", [("data/orlix/list.txt", entries(first)), ("config/orlix/orlix.conf", OUTPUT_S16)])
    conf = os.path.join(home, "config", "orlix", "orlix.conf")
    placefile = os.path.join(home, "config", "orlix", "orlix.place")
    listfile = os.path.join(home, "data", "orlix", "list.txt")
    names = ("Orlix", "Orlix Playlist", "Orlix Mixer", "Orlix Equalizer")
    o = Orlix(world, home)
    try:
        check(drag(world, o.window, (40, 30)), f"the player dragged by its face to {world.geometry(o.window)[:2]}")
        player = world.geometry(o.window)[:2]
        for button in ("ImgBtn7", "ImgBtn8", "ImgBtn9"):   # playlist, mixer, equalizer
            world.click(layout.centre(player, L["player"][button]))
        windows = {n: o.wait_window(n) for n in names}
        mixer = world.geometry(windows["Orlix Mixer"])[:2]
        for slider in ("SlideBar2", "SlideBar3"):   # PCM a quarter from the top, balance a quarter from the left
            x, y, w, h = L["mixer"][slider]
            world.click((mixer[0] + x + (w // 2 if w < h else w // 4), mixer[1] + y + (h // 4 if w < h else h // 2)))
        eq = L["equalizer"]
        at = world.geometry(windows["Orlix Equalizer"])[:2]
        world.click((at[0] + eq["kSliderLeft"][3] + eq["kSliderSize"][0] // 2, at[1] + eq["kSliderTop"] + 20))
        world.click(layout.centre(at, eq["CheckBox1"]))
        world.x("xdotool", "windowmove", windows["Orlix Equalizer"], "600", "700")
        check(wait_for(lambda: world.geometry(windows["Orlix Equalizer"])[:2] == (600, 700), 5),
              "the equalizer moved by the window system")
        world.ctl("volume", "0.8")
        check(wait_for(lambda: abs(float(world.ctl("volume") or 0) - 0.8) < 0.02),
              f"MPRIS volume set: {world.ctl('volume')}")

        second = Orlix(world, home, [four, five], wait=False)
        check(second.wait_exit() == 0, "a second launch hands its two songs over and ends")
        second.finish()
        check(wait_for(lambda: world.ctl("metadata", "xesam:title") == "five"), "the second of them plays")
        time.sleep(1.2)
        check(world.ctl("status") == "Playing", "playing")
        places = {n: world.geometry(w) for n, w in windows.items()}
        volume = world.ctl("volume")
        at_kill = float(world.ctl("position") or 0)
        o.proc.send_signal(signal.SIGKILL)
        o.proc.wait()
        kept = settings(conf)
        kept_place = place(placefile)
        listed = tree(listfile) if os.path.isfile(listfile) else b""
        o = Orlix(world, home)   # at once
        print(f"at the kill: {at_kill:.2f} s into five, volume {volume}, places {places}")
        print("kept:", kept, "place:", kept_place)

        check(kept != {} and os.listdir(world.bindir) == ["orlix"],
              "the settings are kept in $XDG_CONFIG_HOME/orlix, nothing beside the program")
        check(listed == entries(first + [four, five]), f"the list holds the second launch's songs: {listed!r}")
        want = {"player/x": str(player[0]), "player/y": str(player[1]), "equalizer/x": "600", "equalizer/y": "700",
                "playlist/shown": "true", "mixer/shown": "true", "equalizer/shown": "true", "equalizer/on": "true",
                "playback/current": "4", "playback/path": os.fsencode(five).hex(), "playback/playing": "true"}
        check(all(kept.get(k) == v for k, v in want.items()), "places, shown windows, equalizer on and the song kept")
        moved = {k: int(kept.get(k, -1)) for k in ("volume/master", "volume/pcm", "volume/balance", "equalizer/band4")}
        check(moved["volume/master"] < 100 and 60 < moved["volume/pcm"] < 90 and 10 < moved["volume/balance"] < 40
              and moved["equalizer/band4"] > 60, f"levels and a band moved from where they start: {moved}")
        check(all(kept_place.get(k) == want[k] for k in ("playback/current", "playback/path", "playback/playing")),
              f"the song's place kept in a file of its own beside the settings: {kept_place}")
        saved = int(kept_place.get("playback/position", -1)) / 1000
        check(at_kill - 1.5 <= saved <= at_kill + 0.1, f"the place kept is a second behind at most ({saved:.2f} s)")

        check(wait_for(lambda: world.ctl("status") == "Playing"), "started again, it plays")
        again = float(world.ctl("position") or 0)
        check(abs(again - at_kill) < 1.5, f"from where it was killed ({again:.2f} s)")
        check(world.ctl("metadata", "xesam:title") == "five", "the same song")
        check(world.ctl("volume") == volume, f"the same MPRIS volume ({world.ctl('volume')})")
        now = {n: world.geometry(o.wait_window(n)) for n in names}
        check(now == places, f"the same windows shown at the same places: {now}")
        newest = lambda: tone(o.output()[-RATE * FRAME // 4:]) if len(o.output()) > RATE * FRAME else 0.0
        check(wait_for(lambda: abs(newest() - five_hz) < 15),
              f"a second of output and more, the newest of it the song's tone ({newest():.0f} Hz)")
        # While it plays only the place moves on, in its own file, once a
        # second: the settings file is neither rewritten nor touched.
        time.sleep(1.5)   # the start's own save (playing again) done
        before, place_before = stamp(conf), place(placefile).get("playback/position")
        time.sleep(3)
        check(stamp(conf) == before, "the settings file is not rewritten while a song plays")
        moved_on = place(placefile).get("playback/position")
        check(moved_on != place_before, f"the place moves on in its own file ({place_before} -> {moved_on})")
        rewritten = settings(conf)
        for v in (rewritten, kept):
            v.pop("playback/position", None)
        check(rewritten == kept, f"every setting back as it was: {set(rewritten.items()) ^ set(kept.items())}")
        check(o.terminate() == -signal.SIGTERM, "SIGTERM ends it")
    finally:
        o.finish()


SLOT = 4096   # a slot of the reading mark file


def marks(path):
    """The paths the reading mark file holds, slot by slot."""
    if not os.path.isfile(path):
        return []
    data = tree(path)
    slots = [data[i:i + SLOT] for i in range(0, len(data), SLOT)]
    return [s.split(b"\n")[0] for s in slots if s[:1] not in (b"", b"\0") and b"\n" in s]


def case_skipped(world):
    """A run died reading a song's tags (the mark file as it left it): the
    next start shows the window, says why the song is skipped, reads nothing
    of it and opens the entry after it; opened by hand it plays, its tags
    unread; the start after that still skips it and says nothing again."""
    wav = os.path.join(world.songs, "crashy.wav")
    crashy = os.path.join(world.songs, "crashy.mp3")
    run(["sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "3", "sine", "330", "gain", "-6"])
    run(["lame", "--quiet", "-b", "128", "--tt", "Crashy Title", "--ta", "Band", wav, crashy])
    os.remove(wav)
    bee_hz = 550
    bee, _ = make_song(world.songs, "bee", bee_hz, seconds=10)
    died = bytes(SLOT * 2) + (os.fsencode(crashy) + b"\n").ljust(SLOT, b"\0")   # the third reader's slot
    home = world.home("skipped", [("data/orlix/list.txt", os.fsencode(crashy) + b"\r\n" + os.fsencode(bee) + b"\r\n"),
                                  ("config/orlix/reading.mark", died), ("config/orlix/orlix.conf", OUTPUT_S16)])
    folder = os.path.join(home, "config", "orlix")
    o = Orlix(world, home)
    try:
        said = [line for line in o.stderr().splitlines() if crashy in line]
        print(*said, sep="\n")
        check(len(said) == 1 and "stopped while reading it" in said[0], "it says once why the song is skipped")
        check(tree(os.path.join(folder, "skipped.txt")) == os.fsencode(crashy) + b"\n", "skipped.txt keeps it")
        check(marks(os.path.join(folder, "reading.mark")) == [], "the marks left are taken")
        check(wait_for(lambda: world.ctl("metadata", "xesam:title") == "bee"), "the start opens the entry after it")
        world.ctl("play")
        newest = lambda: tone(o.output()[-RATE * FRAME // 4:]) if len(o.output()) > RATE * FRAME // 2 else 0.0
        check(wait_for(lambda: abs(newest() - bee_hz) < 15), f"and plays it ({newest():.0f} Hz)")
        world.ctl("open", "file://" + crashy)
        check(wait_for(lambda: world.ctl("metadata", "xesam:title") == "crashy"),
              f"opened by hand, its tags are not read: {world.ctl('metadata', 'xesam:title')!r}")
        check(wait_for(lambda: abs(newest() - 330) < 15), f"but it plays ({newest():.0f} Hz)")
        check(o.terminate() == -signal.SIGTERM, "SIGTERM ends it")
        check(marks(os.path.join(folder, "reading.mark")) == [], "a SIGTERM leaves no mark")
    finally:
        o.finish()
    o = Orlix(world, home)
    try:
        check(crashy not in o.stderr(), "the next start says nothing of it again")
        check(wait_for(lambda: world.ctl("metadata", "xesam:title") == "bee"),
              "the song kept is the skipped one: the start opens another")
        check(o.terminate() == -signal.SIGTERM, "SIGTERM ends it")
    finally:
        o.finish()


JUNK = random.Random(7).randbytes(700) + b"\0\xff\0"
ON_SCREEN = "on the screen"

# name, what the file holds (None: the values below), values taken (None:
# not settings at all), values refused, where the player goes (None: where a
# first start puts it).
FILES = [
    ("empty", b"", {}, {}, None),
    ("junk", JUNK, None, None, None),
    ("folder", FOLDER, None, None, None),
    ("huge", None, {}, {"volume/master": "99999999999"}, None),
    ("negative", None, {}, {"volume/master": "-5", "player/x": "-99999999", "player/y": "-99999999"}, None),
    ("good and bad", None,
     {"volume/pcm": "30", "volume/muted": "true", "equalizer/band2": "80", "mixer/shown": "true",
      "player/x": "200", "player/y": "150"},
     {"volume/master": "loud", "volume/balance": "50.5", "equalizer/band3": "101", "playlist/shown": "2",
      "equalizer/on": "yes"}, (200, 150)),
    ("far off the screen", b"[player]\nx=5000\ny=5000\n", {}, {}, ON_SCREEN),
    ("top strip on the screen", None, {"player/x": "-20", "player/y": "300"}, {}, (-20, 300)),
]


def start_once(world, name, files=()):
    """Starts, reads the volume, the player's place and stderr, closes."""
    home = world.home(name, files)
    conf = os.path.join(home, "config", "orlix", "orlix.conf")
    o = Orlix(world, home)
    try:
        volume = float(wait_for(lambda: world.ctl("volume")) or -1)
        place = world.geometry(o.window)[:2]
        rc = o.terminate()
        said = [line for line in o.stderr().splitlines() if conf in line]
    finally:
        o.finish()
    print(f"{name}: volume {volume}, player at {place}, exit {rc}", *said, sep="\n  ")
    check(rc == -signal.SIGTERM, f"{name}: SIGTERM ends it")
    return conf, volume, place, said


def case_files(world):
    conf, first_volume, first_place, said = start_once(world, "first start")
    first = settings(conf)
    check(first_place == L["player"]["kPlace"] and first_volume == 1.0 and not said,
          "a first start: the player at its designed place, full volume, nothing said")
    path = os.path.join("config", "orlix", "orlix.conf")
    for name, content, good, bad, place_wanted in FILES:
        unreadable = good is None
        if content is None:
            content = ini({**good, **bad})
        conf, volume, place, said = start_once(world, name, [(path, content)])
        check(len(said) == (1 if unreadable else len(bad)), f"{name}: one line on stderr for each value refused")
        check(volume == (0.0 if (good or {}).get("volume/muted") == "true" else first_volume),
              f"{name}: MPRIS volume as at a first start, unless muted")
        if place_wanted == ON_SCREEN:
            w, h = L["player"]["kSize"]
            check(0 <= place[0] <= SCREEN[0] - w and 0 <= place[1] <= SCREEN[1] - h, f"{name}: the player on the screen")
        else:
            check(place == (place_wanted or first_place), f"{name}: the player at {place_wanted or first_place}")
        if unreadable:
            left = tree(os.path.dirname(conf))
            check(left == {"orlix.conf": {"kept": {}} if content is FOLDER else content}, f"{name}: left as it was")
        else:
            check(settings(conf) == {**first, **good, "player/x": str(place[0]), "player/y": str(place[1])},
                  f"{name}: saved with the values taken and a first start's in place of the others")


def main():
    with xvfb.Display() as display:
        world = World(display)
        try:
            for name in CASES:
                print(f"== {name}", flush=True)
                try:
                    globals()["case_" + name](world)
                except Exception as e:   # a case that cannot run is a failure, the others still run
                    check(False, f"{name}: {e}")
        finally:
            world.close()
    if failures:
        print("FAILED:", *failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
