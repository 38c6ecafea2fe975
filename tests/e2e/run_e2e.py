#!/usr/bin/env python3
"""End-to-end runs of the real orlix program under its own Xvfb.

Each case copies the program into a fresh folder with a list.txt of songs
made here by sox and lame, starts it with the SDL disk audio driver, drives
it with real mouse clicks at the windows' screen places, and checks what was
heard (the captured output holds the song's PCM as mpg123 decodes it), where
the windows are, their shape, and list.txt after the close.

usage: run_e2e.py ORLIX SKINS_DIR [case ...]
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import layout  # noqa: E402
import xvfb  # noqa: E402
from e2e_common import OUTPUT_S16, check, check_no_sanitizer_report, failures, heard, make_song, run  # noqa: E402,F401

ORLIX, SKINS = sys.argv[1], sys.argv[2]
CASES = sys.argv[3:] or ["play", "playlist", "sigterm", "full"]

# Screen places of the windows and their controls, from the layout table.
L = layout.load()
PLAYER = L["player"]["kPlace"]
PLAYLIST = L["playlist"]["kPlace"]
PLAY = layout.centre(PLAYER, L["player"]["ImgBtn5"])
CLOSE = layout.centre(PLAYER, L["player"]["ImgBtn1"])
SHOW_PLAYLIST = layout.centre(PLAYER, L["player"]["ImgBtn7"])
SHOW_MIXER = layout.centre(PLAYER, L["player"]["ImgBtn8"])
SHOW_EQUALIZER = layout.centre(PLAYER, L["player"]["ImgBtn9"])
LIST_NEXT = layout.centre(PLAYLIST, L["playlist"]["ImgBtn2"])
LIST_PLAY = layout.centre(PLAYLIST, L["playlist"]["ImgBtn3"])


class Display(xvfb.Display):
    """A private Xvfb with a white root, so anything outside a window's
    shape shows white in a screenshot."""

    def __init__(self):
        super().__init__(white_root=True)


class Orlix:
    # The output file as last read, and what it held before the player's
    # disk driver started it again (see captured()).
    _seen = b""
    args = ()   # the command line after the program's name
    _earlier = b""

    def __init__(self, display, songs, last_line_end=True, args=()):
        self.args = list(args)
        self.dir = tempfile.mkdtemp(prefix="orlix-e2e-")
        self.exe = os.path.join(self.dir, "orlix")
        shutil.copy2(ORLIX, self.exe)
        self.list_bytes = b"".join(os.fsencode(s) + b"\r\n" for s in songs)
        with open(os.path.join(self.dir, "list.txt"), "wb") as f:
            f.write(self.list_bytes if last_line_end else self.list_bytes[:-2])
        self.list_inode = os.stat(os.path.join(self.dir, "list.txt")).st_ino
        # The output is listened to as 16-bit stereo.
        with open(os.path.join(self.dir, "orlix.conf"), "wb") as f:
            f.write(OUTPUT_S16)
        self.out = os.path.join(self.dir, "out.raw")
        env = display.env()
        env.pop("QT_QPA_PLATFORM", None)   # the program picks X11 by itself
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.out,
                   XDG_RUNTIME_DIR=os.path.join(self.dir, "xdg"),
                   # each run a player of its own, never handing over to another
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.dir, "no-bus"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.display = display
        self.start(env)

    def start(self, env):
        # started from another folder: list.txt must be found beside the program
        self._env, self._retried = env, False
        self._launch()
        self.wait_window("Orlix")

    def _launch(self):
        self.errpath = os.path.join(self.dir, f"stderr-{time.monotonic_ns()}.txt")
        with open(self.errpath, "wb") as err:
            self.proc = subprocess.Popen([self.exe, *self.args], cwd="/", env=self._env, stdout=subprocess.DEVNULL,
                                         stderr=err)

    def stderr(self):
        with open(self.errpath, "rb") as f:
            return f.read().decode(errors="replace")

    def x(self, *args):
        return run(list(args), env=self.display.env()).decode()

    def wait_window(self, name, timeout=15):
        end = time.time() + timeout
        while time.time() < end:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                               env=self.display.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if r.returncode == 0 and r.stdout.strip():
                time.sleep(0.5)   # let it paint
                return r.stdout.split()[0].decode()
            if self.proc.poll() is not None:
                # Xvfb now and then closes a new connection right after
                # set-up when its previous client was just killed: once more.
                if not self._retried and "cannot open the display" in self.stderr():
                    self._retried = True
                    self._launch()
                    continue
                break
            time.sleep(0.1)
        raise RuntimeError(f"window {name} did not appear")

    def click(self, pos):
        self.x("xdotool", "mousemove", str(pos[0]), str(pos[1]))
        time.sleep(0.15)
        self.x("xdotool", "click", "1")
        time.sleep(0.3)

    def captured(self):
        """All the output so far. The player closes its output device after a
        while without playing, and the disk driver starts its file again when
        the device opens once more: what the file held at the last look is
        kept here, in front of the new file."""
        try:
            with open(self.out, "rb") as f:
                now = f.read()
        except FileNotFoundError:
            now = b""
        if len(now) < len(self._seen):
            self._earlier += self._seen
        self._seen = now
        return self._earlier + now

    def wait_heard(self, pcm, timeout=12):
        end = time.time() + timeout
        while time.time() < end:
            if heard(self.captured(), pcm):
                return True
            time.sleep(0.25)
        return False

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def list_replaced(self):
        return os.stat(os.path.join(self.dir, "list.txt")).st_ino != self.list_inode

    def list_txt(self):
        with open(os.path.join(self.dir, "list.txt"), "rb") as f:
            return f.read()

    def finish(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        check_no_sanitizer_report(self.stderr(), f"the program in {self.dir}")
        if not failures:
            shutil.rmtree(self.dir, ignore_errors=True)
        else:
            print("program folder kept:", self.dir)


def geometry(o, name):
    info = o.x("xwininfo", "-name", name)
    get = lambda key: int(info.split(key)[1].split()[0])
    return get("Absolute upper-left X:"), get("Absolute upper-left Y:"), get("Width:"), get("Height:")


def check_shape(o, folder):
    """Outside the outline the white root shows; inside, the face."""
    shot = os.path.join(folder, "shot.png")
    o.x("import", "-window", "root", shot)
    x0, y0 = PLAYER
    screen = run(["convert", shot, "-crop", f"464x269+{x0}+{y0}", "-depth", "8", "rgb:-"])
    mask = run(["convert", os.path.join(SKINS, "player", "mask.png"), "-depth", "8", "gray:-"])
    outside = [i for i, m in enumerate(mask) if m < 128]
    inside = [i for i, m in enumerate(mask) if m >= 128]
    white = lambda i: screen[3 * i:3 * i + 3] == b"\xff\xff\xff"
    check(len(outside) > 1000 and len(inside) > 1000, "the outline leaves parts of the box out")
    check(all(white(i) for i in outside), "nothing is drawn outside the outline")
    check(sum(not white(i) for i in inside) > 0.95 * len(inside), "the face is drawn inside the outline")


def case_play(display, folder):
    song, pcm = make_song(folder, "tone", 440)
    o = Orlix(display, [song], last_line_end=False)
    try:
        check(geometry(o, "Orlix") == PLAYER + L["player"]["kSize"], "player window at its place and size")
        check_shape(o, folder)
        check(not heard(o.captured(), pcm), "nothing plays before Play")
        o.click(PLAY)
        check(o.wait_heard(pcm), "the song is heard after a click on Play")
        o.click(CLOSE)
        check(o.wait_exit() == 0, "the close button ends the program")
        check(o.list_txt() == o.list_bytes, "list.txt rewritten with the same line, now ended by CR LF")
    finally:
        o.finish()


def case_playlist(display, folder):
    songs = [make_song(folder, f"song{i}", f) for i, f in enumerate((330, 550, 770))]
    o = Orlix(display, [s for s, _ in songs])
    try:
        o.click(SHOW_MIXER)
        o.wait_window("Orlix Mixer")
        check(geometry(o, "Orlix Mixer")[:2] == L["mixer"]["kPlace"], "mixer window at its place")
        o.click(SHOW_EQUALIZER)
        o.wait_window("Orlix Equalizer")
        check(geometry(o, "Orlix Equalizer")[:2] == L["equalizer"]["kPlace"], "equalizer window at its place")
        o.click(SHOW_PLAYLIST)
        o.wait_window("Orlix Playlist")
        check(geometry(o, "Orlix Playlist")[:2] == PLAYLIST, "playlist window at its place")
        o.click(LIST_NEXT)
        o.click(LIST_PLAY)
        check(o.wait_heard(songs[1][1]), "the second song is heard")
        check(not heard(o.captured(), songs[0][1]), "the first song is not heard")
        o.click(CLOSE)
        check(o.wait_exit() == 0, "the close button ends the program")
        check(o.list_replaced() and o.list_txt() == o.list_bytes, "list.txt rewritten with the same three lines")
    finally:
        o.finish()


def case_sigterm(display, folder):
    song, _ = make_song(folder, "tone", 440, seconds=2)
    o = Orlix(display, [song])
    try:
        o.proc.send_signal(signal.SIGTERM)
        rc = o.wait_exit(10)
        check(rc == -signal.SIGTERM, "SIGTERM ends the program")
        check(o.list_replaced() and o.list_txt() == o.list_bytes, "list.txt saved as the close button saves it")
    finally:
        o.finish()


def case_full(display, folder):
    """A playlist file of more entries than the list holds adds up to the
    bound and says so; the list saved is read again at the next start."""
    song, _ = make_song(folder, "tone", 440, seconds=1)
    many = os.path.join(folder, "many.m3u")
    with open(many, "wb") as f:
        f.write(b"#EXTM3U\n" + b"x\n" * 4194400)   # more than the old reader took, within 16 MiB
    o = Orlix(display, [song], args=[many])
    try:
        end = time.time() + 90
        while "the playlist is full" not in o.stderr() and time.time() < end and o.proc.poll() is None:
            time.sleep(0.5)
        check("the playlist is full" in o.stderr(), "the add says the list is full")
        o.proc.send_signal(signal.SIGTERM)
        check(o.wait_exit(30) == -signal.SIGTERM, "SIGTERM ends the program")
        saved = o.list_txt()
        lines = saved.count(b"\r\n")
        check(lines == 4194304, f"list.txt saved with the bound's 4194304 entries ({lines})")
        o.args = []
        o.start(o._env)
        o.proc.send_signal(signal.SIGTERM)
        o.wait_exit(30)
        check("cannot read the playlist" not in o.stderr(), "the saved list is read at the next start")
        check(o.list_txt() == saved, "and saved again the same")
    finally:
        o.finish()


def main():
    with Display() as display:
        for name in CASES:
            print(f"== {name}", flush=True)
            folder = tempfile.mkdtemp(prefix="orlix-e2e-songs-")
            try:
                globals()["case_" + name](display, folder)
            except Exception as e:   # a case that cannot run is a failure, the others still run
                check(False, f"{name}: {e}")
            finally:
                shutil.rmtree(folder, ignore_errors=True)
    if failures:
        print("FAILED:", *failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
