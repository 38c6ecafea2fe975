#!/usr/bin/env python3
"""Internet radio through the real orlix program, under its own Xvfb and
the session bus this script runs in (ctest starts it in dbus-run-session),
against a small Icecast-style server of its own on 127.0.0.1: a station URL
on the command line plays (its tone found in the disk capture) and its
titles reach MPRIS as the server sends them; a station .pls from a folder
adds and plays; a server that accepts and never answers keeps nobody
waiting (every D-Bus call answered within a second); a restart keeps the
station entries.

usage: run_streams.py ORLIX SKINS_DIR [case ...]
"""
import http.server
import os
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e as e2e   # noqa: E402  (reads the same arguments)
from run_e2e import check, make_song, Display   # noqa: E402
from run_mpris import BusOrlix, ctl   # noqa: E402
from e2e_common import wait_for   # noqa: E402

CASES = sys.argv[3:] or ["station", "pls", "hang", "kept"]
METAINT = 8192


class Station:
    """An ICY server on a free port of 127.0.0.1: /live sends `song` round
    and round with a metadata block every METAINT bytes, its StreamTitle
    taken from `titles` in turn, one a block; /hang takes the connection
    and never answers."""

    def __init__(self, song, titles):
        with open(song, "rb") as f:
            self.audio = f.read()
        self.titles = titles
        self.stop = threading.Event()
        station = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.startswith("/hang"):
                    station.stop.wait(60)
                    return
                wants = self.headers.get("Icy-MetaData") == "1"
                self.send_response(200)
                self.send_header("Content-Type", "audio/mpeg")
                self.send_header("icy-name", "Orlix Test Radio")
                self.send_header("icy-br", "128")
                if wants:
                    self.send_header("icy-metaint", str(METAINT))
                self.end_headers()
                at, n = 0, 0
                try:
                    while not station.stop.is_set():
                        chunk = bytearray()
                        while len(chunk) < METAINT:
                            take = station.audio[at:at + METAINT - len(chunk)]
                            chunk += take
                            at = (at + len(take)) % len(station.audio)
                        self.wfile.write(bytes(chunk))
                        if wants:
                            title = station.titles[(n // 4) % len(station.titles)]
                            meta = f"StreamTitle='{title}';".encode()
                            meta += b"\0" * (-len(meta) % 16)
                            self.wfile.write(bytes([len(meta) // 16]) + meta)
                        n += 1
                        time.sleep(METAINT / 16000.0 * 0.9)   # a little faster than 128 kbit/s
                except (BrokenPipeError, ConnectionResetError):
                    pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path="/live"):
        return f"http://127.0.0.1:{self.port}{path}"

    def close(self):
        self.stop.set()
        self.server.shutdown()
        self.server.server_close()


class StreamOrlix(BusOrlix):
    """The program on this script's bus, with arguments after its name."""

    def __init__(self, display, songs, args=()):
        self.args = list(args)
        super().__init__(display, songs, os.environ["DBUS_SESSION_BUS_ADDRESS"])


def answered_within(seconds, *args):
    """Whether a playerctl call comes back (with anything) within the time."""
    start = time.monotonic()
    try:
        ctl(*args, timeout=seconds + 1)
    except subprocess.TimeoutExpired:
        return False
    return time.monotonic() - start <= seconds


def case_station(display, folder):
    song, pcm = make_song(folder, "tone", 523, seconds=6)
    radio = Station(song, ["The Band - First Song", "Other Band - Second Song"])
    o = StreamOrlix(display, [], args=[radio.url()])
    try:
        check(o.wait_heard(pcm, timeout=20), "a station URL on the command line plays: its tone is in the capture")
        check(wait_for(lambda: ctl("metadata", "--format", "{{xesam:artist}}|{{xesam:title}}")
                       in ("The Band|First Song", "Other Band|Second Song"), timeout=20),
              "the station's title in MPRIS, split at ' - '")
        check(wait_for(lambda: ctl("metadata", "xesam:title") == "Second Song", timeout=30)
              and wait_for(lambda: ctl("metadata", "xesam:title") == "First Song", timeout=30),
              "the title in MPRIS follows the server")
        check(ctl("metadata", "xesam:album") == "Orlix Test Radio", "the station's name as the album")
        check(ctl("status") == "Playing", "status Playing")
    finally:
        o.finish()
        radio.close()


def case_pls(display, folder):
    song, pcm = make_song(folder, "tone", 587, seconds=6)
    radio = Station(song, ["Pls Artist - Pls Song"])
    pls = os.path.join(folder, "station.pls")
    with open(pls, "w") as f:
        f.write(f"[playlist]\nNumberOfEntries=1\nFile1={radio.url()}\nTitle1=Test Radio\nLength1=-1\nVersion=2\n")
    o = StreamOrlix(display, [], args=[pls])
    try:
        check(o.wait_heard(pcm, timeout=20), "a station .pls from a folder adds and plays")
        check(wait_for(lambda: ctl("metadata", "xesam:title") == "Pls Song", timeout=20), "with its title")
    finally:
        o.finish()
        radio.close()


def case_hang(display, folder):
    song, _ = make_song(folder, "tone", 440, seconds=2)
    radio = Station(song, ["x"])
    o = StreamOrlix(display, [], args=[radio.url("/hang")])
    try:
        time.sleep(1.0)   # the open is under way, the server silent
        slow = [c for c in (("status",), ("metadata",), ("position",), ("pause",), ("status",), ("stop",),
                            ("status",)) if not answered_within(1.0, *c)]
        check(not slow, f"every D-Bus call answered within a second while the server hangs ({slow})")
    finally:
        o.finish()
        radio.close()


def case_kept(display, folder):
    urls = ["http://127.0.0.1:9/never", "https://radio.example/live?x=1"]
    o = StreamOrlix(display, urls)
    try:
        ctl("stop")
        check(answered_within(1.0, "status"), "the player answers with stations in its list")
        o.proc.terminate()
        check(o.wait_exit() is not None, "a TERM ends the program")
        check(o.list_txt() == b"".join(u.encode() + b"\r\n" for u in urls), "list.txt keeps the station entries as they are")
    finally:
        o.finish()


def main():
    if not e2e.shutil.which("playerctl") or "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("needs playerctl and a session bus (run in dbus-run-session)")
        return 1
    socket.setdefaulttimeout(30)
    with Display() as display:
        for name in CASES:
            print(f"== {name}", flush=True)
            folder = e2e.tempfile.mkdtemp(prefix="orlix-streams-")
            try:
                globals()["case_" + name](display, folder)
            except Exception as ex:
                check(False, f"{name}: {ex}")
            finally:
                e2e.shutil.rmtree(folder, ignore_errors=True)
    if e2e.failures:
        print("FAILED:", *e2e.failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
