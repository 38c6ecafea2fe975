#!/usr/bin/env python3
"""Orlix as an installed desktop program, run for real.

Cases: the install tree (manual page, copyright and changelog included)
and its validators; options and no display; files on the command line
(heard through SDL's disk driver, refused ones named once on stderr);
signals; a second launch under a private session bus;
and the installed program run by an ordinary user from a folder it cannot
write, keeping its playlist in the XDG data folder.

usage: run_desktop.py ORLIX BUILD_DIR SOURCE_DIR [case ...]
A case that needs a session bus re-runs itself under dbus-run-session.
"""
import collections
import gzip
import os
import pwd
import re
import shutil
import signal
import stat
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb  # noqa: E402
from e2e_common import check, check_no_sanitizer_report, failures, heard_in, make_song, run, wait_for  # noqa: E402

ORLIX, BUILD, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
CASES = sys.argv[4:] or ["install", "options", "arguments", "signals", "second", "hostile", "nobody"]
NEEDS_BUS = {"second", "hostile"}

def base_env(**extra):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    # no bus unless a case brings its own: never a developer's session bus
    if "ORLIX_TEST_BUS" not in env:
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/orlix-test-bus"
    env.update(extra)
    return {k: v for k, v in env.items() if v is not None}


Display = xvfb.Display


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def entries(*songs):
    return b"".join(os.fsencode(s) + b"\r\n" for s in songs)


class Orlix:
    """One run of the program under the display; output captured in its
    folder, in the program's default format (f32 on SDL's disk driver)."""

    def __init__(self, display, args, exe, folder, cwd="/", user=None, env=None, wait=True):
        self.display, self.folder = display, folder
        self.out = os.path.join(folder, f"out-{time.monotonic_ns()}.raw")
        self.errfile = open(os.path.join(folder, f"err-{time.monotonic_ns()}.txt"), "w+b")
        e = base_env(DISPLAY=display.name, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.out,
                     XDG_RUNTIME_DIR=os.path.join(folder, "runtime"))
        for k, v in (env or {}).items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        os.makedirs(e["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        cmd = [exe] + list(args)
        self.user = user
        if user:
            os.chown(e["XDG_RUNTIME_DIR"], pwd.getpwnam(user).pw_uid, -1)
            # runuser resets some variables; hand them over explicitly
            keep = ["DISPLAY", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "XDG_RUNTIME_DIR", "HOME",
                    "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"]
            cmd = ["runuser", "-u", user, "--", "env"] + [f"{k}={e[k]}" for k in keep if k in e] + cmd
        self._start = lambda: subprocess.Popen(cmd, cwd=cwd, env=e, stdout=subprocess.DEVNULL, stderr=self.errfile)
        self._retried = False
        self.proc = self._start()
        self.window = self.wait_window() if wait else None

    def wait_window(self, name="Orlix", timeout=20):
        end = time.time() + timeout
        # under runuser the program is a child of the process we started
        mine = [] if self.user else ["--pid", str(self.proc.pid)]
        while time.time() < end:
            r = subprocess.run(["xdotool", "search", "--onlyvisible"] + mine + ["--name", f"^{name}$"],
                               env=dict(os.environ, DISPLAY=self.display.name),
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if r.returncode == 0 and r.stdout.strip():
                time.sleep(0.3)
                return r.stdout.split()[0].decode()
            if self.proc.poll() is not None:
                # Xvfb now and then closes a new connection right after
                # set-up when its previous client was just killed: once more.
                if not self._retried and "cannot open the display" in self.stderr():
                    self._retried = True
                    self.errfile.seek(0)
                    self.errfile.truncate()
                    self.proc = self._start()
                    continue
                break
            time.sleep(0.1)
        raise RuntimeError(f"window {name} did not appear (exit {self.proc.poll()}): {self.stderr()!r}")

    def signal(self, sig):
        """To the program itself, also under runuser."""
        pid = self.proc.pid
        if self.user:
            pid = int(run(["xdotool", "getwindowpid", self.window], env=dict(os.environ, DISPLAY=self.display.name)))
        os.kill(pid, sig)

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr(self):
        """What the program said, without SDL's notice about its disk driver
        and the note that media controls are off where there is no bus."""
        self.errfile.seek(0)
        lines = self.errfile.read().decode(errors="replace").splitlines(keepends=True)
        return "".join(l for l in lines if not l.startswith(("CRITICAL: ", "orlix.mpris: no D-Bus")))

    def finish(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.errfile.seek(0)
        check_no_sanitizer_report(self.errfile.read().decode(errors="replace"), f"the run with stderr in {self.errfile.name}")
        self.errfile.close()


def program_copy(folder, songs=()):
    """The program in a folder of its own, with a list.txt beside it."""
    exe = os.path.join(folder, "bin", "orlix")
    os.makedirs(os.path.dirname(exe))
    shutil.copy2(ORLIX, exe)
    with open(os.path.join(folder, "bin", "list.txt"), "wb") as f:
        f.write(entries(*songs))
    return exe, os.path.join(folder, "bin", "list.txt")


def install(prefix):
    run(["cmake", "--install", BUILD, "--prefix", prefix])


# ----------------------------------------------------------------- cases ---

def case_install(folder):
    prefix = os.path.join(folder, "prefix")
    install(prefix)
    files = {os.path.relpath(os.path.join(d, f), prefix) for d, _, fs in os.walk(prefix) for f in fs}
    icons = {f"share/icons/hicolor/{n}x{n}/apps/orlix.png" for n in (16, 32, 48, 64, 128, 256)}
    docs = {"share/man/man1/orlix.1.gz": "data/orlix.1", "share/doc/orlix/changelog.gz": "data/changelog"}
    modules = {f for f in files if f.endswith("/orlix/orlix_ffmpeg.so")}
    check(len(modules) == 1, f"the MP4 module is installed under the library folder: {sorted(modules)}")
    expected = ({"bin/orlix", "share/applications/org.orlix.orlix.desktop", "share/metainfo/org.orlix.orlix.metainfo.xml",
                 "share/doc/orlix/copyright"} | icons | set(docs) | modules)
    check(files == expected, "install tree holds exactly the program, menu entry, icons, AppStream file, "
          f"manual page, copyright and changelog: {sorted(files)}")
    # gzip -9n: the source as it is now, with no name or time stamp inside
    # (flags and time zero), so the same sources make the same package
    for installed, source in sorted(docs.items()):
        raw = read(os.path.join(prefix, installed)) or b""
        check(raw[3:8] == bytes(5) and gzip.decompress(raw) == read(os.path.join(SOURCE, source)),
              f"{installed} is {source} compressed without name or time")
    check(os.access(os.path.join(prefix, "bin/orlix"), os.X_OK), "bin/orlix is executable")
    for icon in sorted(icons):
        size = run(["identify", "-format", "%wx%h", os.path.join(prefix, icon)]).decode()
        check(icon.split("/")[3] == size, f"{icon} is {size}")
    for cmd in (["desktop-file-validate", os.path.join(prefix, "share/applications/org.orlix.orlix.desktop")],
                ["appstreamcli", "validate", "--pedantic", "--no-net",
                 os.path.join(prefix, "share/metainfo/org.orlix.orlix.metainfo.xml")]):
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # not even a pedantic note ("P: ..."), nor a hint from the menu entry's check
        said = [l for l in r.stdout.decode().splitlines() if re.match(r"^([EWIP]: |\S+: (error|warning|hint): )", l)]
        check(r.returncode == 0 and not said, f"{cmd[0]} passes clean: {r.stdout.decode().strip()}")


def case_options(folder):
    for args in (["--help"], ["-h"], ["--version"], ["-v"]):
        r = subprocess.run([ORLIX] + args, env=base_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        out = r.stdout.decode()
        want = "Orlix 1." if "v" in args[0] else "Usage: orlix"
        check(r.returncode == 0 and out.startswith(want) and not r.stderr,
              f"{args[0]} without a display prints and ends with 0: {r.returncode} {out[:40]!r} {r.stderr[:200]!r}")
    # also where Qt's Wayland plugin is installed and there is no runtime folder
    for runtime in (os.path.join(folder, "runtime"), None):
        r = subprocess.run([ORLIX], env=base_env(XDG_RUNTIME_DIR=runtime), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=20)
        lines = r.stderr.decode().splitlines()
        check(r.returncode == 1 and lines == ["orlix: no display to open (DISPLAY and WAYLAND_DISPLAY are not set)"],
              f"no display, XDG_RUNTIME_DIR {runtime}: one line on stderr and status 1: {r.returncode} {lines}")
    r = subprocess.run([ORLIX, "--no-such-option"], env=base_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=20)
    check(r.returncode == 1 and "no-such-option" in r.stderr.decode(), "an unknown option is named, status 1")
    check_no_sanitizer_report(r.stderr.decode(errors="replace"), "--no-such-option")


def case_arguments(folder):
    """Files from the command line are appended and the first is heard;
    every refused argument is named once; thousands of them do not hang."""
    songs = os.path.join(folder, "songs")
    os.makedirs(songs)
    old, old_pcm = make_song(songs, "old", 330)
    first, first_pcm = make_song(songs, "first", 550)
    spaced, _ = make_song(songs, "with space", 770, seconds=1)
    fifo = os.path.join(songs, "fifo.mp3")
    os.mkfifo(fifo)
    exe, list_txt = program_copy(folder, [old])
    refused = ["missing.mp3", fifo, "/dev/null", "ftp://example.com/x.mp3"]
    refused += [f"/nonexistent/many/{i:05d}.mp3" for i in range(3000)]
    uri = "file://" + spaced.replace(" ", "%20")
    # relative to the working folder; a folder (its songs, in natural order)
    # and the refused ones mixed in between
    args = [os.path.relpath(first, songs)] + refused[:1] + [songs] + refused[1:3] + [uri] + refused[3:]
    with Display() as display:
        o = Orlix(display, args, exe, folder, cwd=songs)
        try:
            check(wait_for(lambda: heard_in(o.out, first_pcm, "f32"), 15), "the first file given is heard")
            check(not heard_in(o.out, old_pcm, "f32"), "the playlist's own first entry is not played")
            wm_class = run(["xprop", "-id", o.window, "WM_CLASS"], env=dict(os.environ, DISPLAY=display.name)).decode()
            with open(os.path.join(SOURCE, "data/org.orlix.orlix.desktop.in")) as f:
                wanted = [l.split("=", 1)[1].strip() for l in f if l.startswith("StartupWMClass=")][0]
            check(wm_class.strip().endswith(f'"{wanted}"'), f"StartupWMClass {wanted} is the window's class: {wm_class}")
            icon = run(["xprop", "-id", o.window, "_NET_WM_ICON"], env=dict(os.environ, DISPLAY=display.name)).decode()
            sizes = set(re.findall(r"Icon \((\d+) x \1\)", icon))
            check({"16", "32", "48"} <= sizes, f"the window carries the program's icon (_NET_WM_ICON): {sorted(sizes)}")
            o.proc.send_signal(signal.SIGTERM)
            check(o.wait_exit() == -signal.SIGTERM, "SIGTERM ends it")
            check(read(list_txt) == entries(old, first, first, old, spaced, spaced),
                  f"list.txt: the old entry, then the files in order: {read(list_txt)!r}")
            named = collections.Counter(l[len("orlix: skipped "):].rsplit(": ", 1)[0]
                                        for l in o.stderr().splitlines() if l.startswith("orlix: skipped "))
            check(named == collections.Counter(refused),
                  f"each of the {len(refused)} refused arguments named once on stderr: {sorted((named - collections.Counter(refused)).items())[:5]} "
                  f"{sorted((collections.Counter(refused) - named).items())[:5]}")
            check(len(o.stderr().splitlines()) == len(refused), "and nothing else")
        finally:
            o.finish()


def case_signals(folder):
    songs = os.path.join(folder, "songs")
    os.makedirs(songs)
    old, _ = make_song(songs, "old", 330, seconds=1)
    new, _ = make_song(songs, "new", 550, seconds=1)
    with Display() as display:
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            run_dir = os.path.join(folder, sig.name)
            exe, list_txt = program_copy(run_dir, [old])
            # a second name for the file as it was: written in place, it
            # would show the new list too; replaced, it keeps the old one
            # (an inode number alone may be handed out again after two saves)
            before = os.path.join(run_dir, "list-before.txt")
            os.link(list_txt, before)
            o = Orlix(display, [new], exe, run_dir)
            try:
                o.proc.send_signal(sig)
                check(o.wait_exit(10) == -sig, f"{sig.name} ends the program, by that signal")
                check(read(list_txt) == entries(old, new) and read(before) == entries(old),
                      f"{sig.name}: the session's playlist is saved, by replacing list.txt")
                check(not o.stderr().strip(), f"{sig.name}: nothing on stderr: {o.stderr()!r}")
            finally:
                o.finish()
        # Without a sound device the engine's box comes up beside the window
        # and holds nothing: one signal ends the program and saves the list;
        # the log says why in SDL's words, once.
        run_dir = os.path.join(folder, "no-device")
        exe, list_txt = program_copy(run_dir, [old])
        o = Orlix(display, [new], exe, run_dir, env={"SDL_AUDIODRIVER": "no-such-driver"})
        try:
            x = dict(os.environ, DISPLAY=display.name)
            def shown():
                r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(o.proc.pid), "--name", "^Orlix$"],
                                   env=x, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                return len(r.stdout.split())
            check(wait_for(lambda: shown() >= 2, 10), f"the player window and the error box are shown: {shown()}")
            logged = [l for l in o.stderr().splitlines() if l.startswith("orlix.engine: ")]
            check(logged == ["orlix.engine: cannot open the sound output: Audio target 'no-such-driver' not available"],
                  f"the reason is logged once: {logged}")
            o.proc.send_signal(signal.SIGTERM)
            check(o.wait_exit(10) == -signal.SIGTERM, "one SIGTERM ends it, by that signal")
            check(read(list_txt) == entries(old, new), "list.txt saved with the command line's file")
        finally:
            o.finish()


def case_second(folder):
    """Under a private session bus (dbus-run-session)."""
    songs = os.path.join(folder, "songs")
    os.makedirs(songs)
    old, _ = make_song(songs, "old", 330)
    a, a_pcm = make_song(songs, "a", 550)
    b, b_pcm = make_song(songs, "b", 770)
    c, c_pcm = make_song(songs, "c", 990)
    exe, list_txt = program_copy(folder, [old])
    with Display() as display:
        first = Orlix(display, [], exe, folder)
        try:
            start = time.time()
            second = Orlix(display, [a], exe, folder, wait=False)
            rc = second.wait_exit(10)
            check(rc == 0 and time.time() - start < 5, f"a second launch with a file ends at once with 0: {rc}")
            check(wait_for(lambda: heard_in(first.out, a_pcm, "f32"), 15), "its file is heard from the running player")
            check(not os.path.exists(second.out), "the second launch opened no sound output")
            second.finish()
            # Without files the running player comes to the front: raised over
            # another program's window that covered it. (Whether it also takes
            # the focus is the window manager's call; Xvfb has none.)
            x = dict(os.environ, DISPLAY=display.name)
            other = subprocess.Popen(["xmessage", "-geometry", "300x200+0+0", "another program"], env=x,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                def on_top():
                    # xwininfo lists the root's children from the top down
                    tree = run(["xwininfo", "-root", "-children"], env=x).decode()
                    order = [l.split()[0] for l in tree.splitlines() if l.strip().startswith("0x")]
                    mine = [w for w in order if int(w, 16) == int(first.window)]
                    theirs = [w for w in order if '"xmessage"' in tree.split(w, 1)[1].split("\n", 1)[0]]
                    return mine and theirs and order.index(mine[0]) < order.index(theirs[0])
                check(wait_for(lambda: on_top() is False, 5), "another program's window covers the player")
                third = Orlix(display, [], exe, folder, wait=False)
                check(third.wait_exit(10) == 0, "a second launch without files ends with 0")
                third.finish()
                check(wait_for(on_top, 5), "and the running player window is raised to the top")
            finally:
                other.kill()
                other.wait()
            first.proc.send_signal(signal.SIGTERM)
            check(first.wait_exit() == -signal.SIGTERM, "the player ends on SIGTERM")
            check(read(list_txt) == entries(old, a), "the handed-over file is in its saved playlist")
        finally:
            first.finish()

        # Two launches at once: one player remains, and it plays the file.
        one = Orlix(display, [], exe, folder, wait=False)
        two = Orlix(display, [b], exe, folder, wait=False)
        try:
            time.sleep(0.05)
            ended = wait_for(lambda: one.proc.poll() is not None or two.proc.poll() is not None, 15)
            alive = [o for o in (one, two) if o.proc.poll() is None]
            check(ended and len(alive) == 1, f"two launches at once leave one player: {[o.proc.poll() for o in (one, two)]}")
            if alive:
                check(wait_for(lambda: heard_in(alive[0].out, b_pcm, "f32"), 15), "which plays the file")
                alive[0].proc.send_signal(signal.SIGTERM)
                alive[0].wait_exit()
        finally:
            one.finish()
            two.finish()

        # A player that crashed leaves no name behind: the next launch plays.
        crashed = Orlix(display, [], exe, folder)
        crashed.proc.kill()
        crashed.wait_exit()
        crashed.finish()
        after = Orlix(display, [b], exe, folder)
        try:
            check(wait_for(lambda: heard_in(after.out, b_pcm, "f32"), 15), "after a crash, the next launch plays its file")
        finally:
            after.finish()

        # A player that hangs (stopped) holds the name but never answers: a
        # launch waits a few seconds, says so and ends with 1, playing
        # nothing. Resumed, the owner does not take what the launches gave
        # up on (they said it was not handed over), and is still the one
        # player a later launch hands over to.
        hung = Orlix(display, [], exe, folder)
        hung.proc.send_signal(signal.SIGSTOP)
        try:
            before = read(list_txt)
            start = time.time()
            late = [Orlix(display, [c], exe, folder, wait=False) for _ in range(3)]
            late.append(Orlix(display, [], exe, folder, wait=False))
            try:
                codes = [o.wait_exit(30) for o in late]
                took = time.time() - start
                check(codes == [1, 1, 1, 1] and took < 15,
                      f"with a hung player, four launches end with 1 within {took:.1f} s: {codes}")
                for o, want in zip(late, ["; the files were not handed over"] * 3 + [""]):
                    said = o.stderr().splitlines()
                    check(said == ["orlix: a player is running but does not answer" + want],
                          f"each says so on stderr: {said}")
                check(not any(os.path.exists(o.out) for o in late), "and none opened a sound output")
            finally:
                for o in late:
                    o.finish()
            check(players(exe) == [hung.proc.pid], f"one player is left: {players(exe)}")
            hung.proc.send_signal(signal.SIGCONT)
            time.sleep(2)   # the calls it finds waiting are taken at once, if at all
            check(not heard_in(hung.out, c_pcm, "f32"), "resumed, the owner plays nothing the launches gave up on")
            again = Orlix(display, [c], exe, folder, wait=False)
            check(again.wait_exit(10) == 0, "a later launch hands over to it and ends with 0")
            again.finish()
            check(wait_for(lambda: heard_in(hung.out, c_pcm, "f32"), 15), "and the owner plays the file")
            check(players(exe) == [hung.proc.pid], f"still one player: {players(exe)}")
            hung.proc.send_signal(signal.SIGTERM)
            check(hung.wait_exit() == -signal.SIGTERM, "the resumed player ends on SIGTERM")
            check(read(list_txt) == before + entries(c), f"its list holds the file once: {read(list_txt)!r}")
        finally:
            hung.finish()


def players(exe):
    """The pids of the running program started from exe."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            if pid.isdigit() and os.readlink(f"/proc/{pid}/exe") == exe:
                found.append(int(pid))
        except OSError:
            pass
    return sorted(found)


def resident_peak_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int([l for l in f if l.startswith("VmHWM:")][0].split()[1]) / 1024


def hand_over(files):
    """org.orlix.Orlix.Open as any program on the bus may call it."""
    arg = "@aay [" + ", ".join("[" + ", ".join(str(b) for b in f) + "]" if f else "@ay []" for f in files) + "]"
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.orlix.Orlix", "--object-path",
                           "/org/orlix/Orlix", "--method", "org.orlix.Orlix.Open", arg],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)


def case_hostile(folder):
    """What may come in from outside: list files that are not files or are
    huge, names in any encoding or with line breaks, and any caller of the
    hand-over. Under a private session bus."""
    songs = os.path.join(folder, "songs")
    os.makedirs(songs)
    old, _ = make_song(songs, "old", 330, seconds=1)
    a, a_pcm = make_song(songs, "a", 550, seconds=1)
    odd = os.path.join(os.fsencode(songs), b"caf\xe9.mp3")   # Latin-1, not UTF-8
    shutil.copy(a, odd)
    broken = os.path.join(songs, "line\nbreak.mp3")
    shutil.copy(a, broken)
    with Display() as display:
        # list.txt that is no file: the window shows, the thing stays as it was
        for kind in ("FIFO", "link to /dev/zero"):
            run_dir = os.path.join(folder, kind.replace(" ", "-").replace("/", ""))
            exe, list_txt = program_copy(run_dir)
            os.remove(list_txt)
            os.mkfifo(list_txt) if kind == "FIFO" else os.symlink("/dev/zero", list_txt)
            o = Orlix(display, [], exe, run_dir, wait=False)
            try:
                o.wait_window(timeout=20)
                o.proc.send_signal(signal.SIGTERM)
                check(o.wait_exit() == -signal.SIGTERM, f"{kind}: the player shows and ends")
                mode = os.lstat(list_txt).st_mode
                check(stat.S_ISFIFO(mode) if kind == "FIFO" else stat.S_ISLNK(mode), f"{kind}: list.txt left as it was")
                said = o.stderr().splitlines()
                check(len(said) == 1 and "cannot read the playlist" in said[0], f"{kind}: said once: {said}")
            finally:
                o.finish()

        # a 10 MB line: drawn as far as it shows, in bounded memory
        run_dir = os.path.join(folder, "long-line")
        exe, list_txt = program_copy(run_dir)
        with open(list_txt, "wb") as f:
            f.write(b"/" + b"x" * (10 << 20) + b"\r\n" + os.fsencode(old) + b"\r\n")
        o = Orlix(display, [], exe, run_dir, wait=False)
        try:
            o.wait_window(timeout=20)
            peak = resident_peak_mib(o.proc.pid)
            # AddressSanitizer keeps up to 256 MiB of freed memory aside
            bound = 200 + (256 if "ASAN_OPTIONS" in os.environ else 0)
            check(peak < bound, f"a 10 MB entry: the window shows, peak resident {peak:.0f} MiB")
            o.proc.send_signal(signal.SIGTERM)
            o.wait_exit()
            with open(list_txt, "rb") as f:
                check(f.read().split(b"\r\n")[0] == b"/" + b"x" * (10 << 20), "and the entry is saved whole")
            # the settings keep no path they could not read back: they stay readable
            conf = os.path.join(os.path.dirname(list_txt), "orlix.conf")
            size = os.path.getsize(conf) if os.path.exists(conf) else 0
            check(size < 64 << 10, f"and the settings stay small: {size} bytes")
        finally:
            o.finish()

        exe, list_txt = program_copy(folder, [old])
        first = Orlix(display, [odd, broken], exe, folder, cwd=songs)
        try:
            check(wait_for(lambda: heard_in(first.out, a_pcm, "f32"), 15), "a name that is not UTF-8 plays")
            said = first.stderr()
            check("skipped " + songs + "/line\\nbreak.mp3: its name holds a line break" in said,
                  f"a name with a line feed is refused, named on one line: {said!r}")
            # the hand-over takes only what the command line takes
            cases = {"empty": [b""], "relative": [b"songs/a.mp3"], "CR LF inside": [os.fsencode(a) + b"\r\n/x.mp3"],
                     "missing": [os.fsencode(songs) + b"/missing.mp3"],
                     "a NUL inside": [os.fsencode(a) + b"\0"], "one bad of two": [os.fsencode(a), b"x.mp3"]}
            for what, files in cases.items():
                r = hand_over(files)
                check(r.returncode != 0 and b"org.orlix.Orlix.Error.InvalidFile" in r.stderr,
                      f"hand-over, {what}: refused with a D-Bus error: {r.stderr[:200]!r}")
            # the refusal's text reaches the caller whole, a NUL byte shown as \0
            r = hand_over([os.fsencode(a) + b"\0x.mp3"])
            check(r.stderr.decode(errors="replace").rstrip().endswith(a + "\\0x.mp3: no such file"),
                  f"a NUL inside: the whole refusal reaches the caller: {r.stderr[:300]!r}")
            r = hand_over([os.fsencode(old)])
            check(r.returncode == 0, f"hand-over of a song is taken: {r.stderr[:200]!r}")
            time.sleep(1)
            first.proc.send_signal(signal.SIGTERM)
            first.wait_exit()
            check(read(list_txt) == entries(old, odd, old), f"list.txt holds only what was taken: {read(list_txt)!r}")
        finally:
            first.finish()

        # another display than $DISPLAY, named as given
        r = subprocess.run([ORLIX, "-display", ":999"], env=base_env(DISPLAY=display.name), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=20)
        check(r.returncode == 1 and r.stderr.decode().strip() == "orlix: cannot open the display :999",
              f"-display :999 is the display named: {r.stderr.decode()!r}")


def case_nobody(folder):
    """The installed program run by an ordinary user from a folder it cannot
    write keeps its playlist in ~/.local/share/orlix across two runs."""
    if os.geteuid() != 0:
        print("skip: needs root to run as nobody")
        return
    os.chmod(folder, 0o755)
    prefix = os.path.join(folder, "prefix")
    install(prefix)
    songs = os.path.join(folder, "songs")
    os.makedirs(songs)
    a, a_pcm = make_song(songs, "a", 550)
    b, _ = make_song(songs, "b", 770, seconds=1)
    home = os.path.join(folder, "home")
    os.makedirs(home)
    nobody = int(run(["id", "-u", "nobody"]))
    os.chown(home, nobody, -1)
    saved = os.path.join(home, ".local/share/orlix/list.txt")
    exe = os.path.join(prefix, "bin/orlix")
    with Display() as display:
        for n, (song, want) in enumerate(((a, entries(a)), (b, entries(a, b))), 1):
            o = Orlix(display, [song], exe, home, cwd=songs, user="nobody",
                      env={"HOME": home, "XDG_DATA_HOME": None})
            try:
                if n == 1:
                    check(wait_for(lambda: heard_in(o.out, a_pcm, "f32"), 15), "run 1: the file is heard")
                o.signal(signal.SIGTERM)
                o.wait_exit()
                check(read(saved) == want, f"run {n}: the playlist is kept in ~/.local/share/orlix: {read(saved)!r}")
                said = o.stderr().replace("Terminated\n", "")   # runuser's word on how its child ended
                check(not said.strip(), f"run {n}: nothing on stderr: {said!r}")
            finally:
                o.finish()
    check(not os.path.exists(os.path.join(prefix, "bin/list.txt")), "nothing written beside the installed program")
    check(stat.S_IMODE(os.stat(os.path.dirname(saved)).st_mode) == 0o700, "its folder is private to the user")


def main():
    if NEEDS_BUS & set(CASES) and "ORLIX_TEST_BUS" not in os.environ:
        # the bus cases under a private session bus, the rest without one
        rest = [c for c in CASES if c not in NEEDS_BUS]
        rc = 0
        if rest:
            rc |= subprocess.run([sys.executable, __file__, ORLIX, BUILD, SOURCE] + rest).returncode
        bus = [c for c in CASES if c in NEEDS_BUS]
        env = dict(os.environ, ORLIX_TEST_BUS="1")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        rc |= subprocess.run(["dbus-run-session", "--", sys.executable, __file__, ORLIX, BUILD, SOURCE] + bus,
                             env=env).returncode
        return 1 if rc else 0
    for name in CASES:
        print(f"== {name}", flush=True)
        folder = tempfile.mkdtemp(prefix=f"orlix-desktop-{name}-")
        try:
            globals()["case_" + name](folder)
        except Exception as e:   # a case that cannot run is a failure; the others still run
            check(False, f"{name}: {e}")
        finally:
            if not failures:
                shutil.rmtree(folder, ignore_errors=True)
            else:
                print("kept:", folder)
    if failures:
        print("FAILED:", *failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
