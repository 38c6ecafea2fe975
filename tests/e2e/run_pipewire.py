#!/usr/bin/env python3
"""The output device menu under a real PipeWire session (pipewire,
wireplumber and pipewire-pulse started here on a runtime folder of their
own, two null sinks): the menu lists the sinks, choosing one moves the
stream onto it and keeps its name in orlix.conf; the sink unloaded while
playing sends the stream to the system default within a second, and
loaded again brings it back; a sink that comes while the menu is open is
listed there and can be chosen. Skipped (77) where PipeWire is not installed.

usage: run_pipewire.py ORLIX
"""
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))

TOOLS = ("pipewire", "wireplumber", "pipewire-pulse", "pactl", "sox")
missing = [t for t in TOOLS if not shutil.which(t)]
if missing:
    print("SKIP: not installed:", *missing, "(tools/deps.sh test installs them)")
    sys.exit(77)

import run_session as rs  # noqa: E402
import xvfb  # noqa: E402
from e2e_common import check, failures, wait_for  # noqa: E402

# The menu from its last entry up: Close Orlix, About Orlix, Skins, Output device.
TO_OUTPUT = ["Up", "Up", "Up", "Up", "Right"]


class Sound:
    """A PipeWire session of its own, run as the program's user."""

    def __init__(self, world, home):
        self.runtime = os.path.join(home, "runtime")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=home, DBUS_SESSION_BUS_ADDRESS=world.bus,
                        PIPEWIRE_RUNTIME_DIR=self.runtime, PULSE_RUNTIME_PATH=os.path.join(self.runtime, "pulse"))
        u = world.user
        self.as_user = dict(user=u.pw_uid, group=u.pw_gid, extra_groups=[]) if u else {}
        self.procs = []
        self.log = open(os.path.join(home, "pipewire.log"), "wb")
        self.start("pipewire")
        time.sleep(0.5)
        self.start("wireplumber")
        self.start("pipewire-pulse")
        if not wait_for(lambda: self.pactl("info") is not None, 15):
            raise RuntimeError("pipewire-pulse did not answer")

    def start(self, tool):
        self.procs.append(subprocess.Popen([tool], cwd="/", env=self.env, stdout=self.log, stderr=self.log,
                                           **self.as_user))

    def pactl(self, *args):
        r = subprocess.run(["pactl", *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           timeout=20, **self.as_user)
        return r.stdout.decode() if r.returncode == 0 else None

    def listed(self, what):
        out = self.pactl("-f", "json", "list", what)
        try:
            return json.loads(out) if out else []
        except ValueError:
            return []

    def sink_of_orlix(self):
        """The description of the sink Orlix's stream plays on, or None."""
        sinks = {s["index"]: s["description"] for s in self.listed("sinks")}
        for i in self.listed("sink-inputs"):
            if i.get("properties", {}).get("application.name") == "Orlix":
                return sinks.get(i["sink"])
        return None

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in self.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.log.close()


class Orlix(rs.Orlix):
    """The program with its sound through the PipeWire session's pulse server."""

    def _launch(self):
        self.env["SDL_AUDIODRIVER"] = "pulseaudio"
        self.env.pop("SDL_DISKAUDIOFILE", None)
        super()._launch()


def null_sink(sound, name):
    module = sound.pactl("load-module", "module-null-sink", f"sink_name={name}",
                         f"sink_properties=device.description=Orlix{name.capitalize()}")
    return module.strip() if module else None


def kept_device(conf):
    return rs.settings(conf).get("output/device", "").strip('"')


def menu_pick(world, downs):
    world.x("xdotool", "mousemove", "400", "60")
    time.sleep(0.2)
    world.x("xdotool", "click", "3")
    time.sleep(0.6)
    for key in TO_OUTPUT + ["Down"] * downs + ["Return"]:
        world.x("xdotool", "key", key)
        time.sleep(0.15)
    time.sleep(0.6)


def main():
    with xvfb.Display() as display:
        world = rs.World(display)
        sound = None
        o = None
        try:
            home = world.home("pipewire", [(os.path.join("config", "orlix", "orlix.conf"), b"[player]\nx=0\ny=0\n")])
            conf = os.path.join(home, "config", "orlix", "orlix.conf")
            sound = Sound(world, home)
            desk = null_sink(sound, "desk")
            phones = null_sink(sound, "phones")
            check(desk is not None and phones is not None, "two null sinks loaded")
            sound.pactl("set-default-sink", "phones")
            song = os.path.join(world.songs, "long.wav")
            subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", song, "synth", "60", "sine", "440",
                            "gain", "-20"], check=True)
            o = Orlix(world, home, [song])
            check(wait_for(lambda: sound.sink_of_orlix() == "OrlixPhones", 15) == True,
                  f"the song plays on the system default ({sound.sink_of_orlix()})")
            # "System default", then the sinks in the order the server lists them: desk first.
            menu_pick(world, 1)
            check(wait_for(lambda: sound.sink_of_orlix() == "OrlixDesk", 10) == True,
                  f"chosen in the menu, the stream moves to OrlixDesk ({sound.sink_of_orlix()})")
            check(wait_for(lambda: kept_device(conf) == "OrlixDesk", 5) == True,
                  f"its name is kept in orlix.conf ({kept_device(conf)})")
            # Unloaded while playing: on the default within a second, said once.
            sound.pactl("unload-module", desk)
            gone = time.monotonic()
            check(wait_for(lambda: sound.sink_of_orlix() == "OrlixPhones", 5) == True,
                  f"the sink gone, the stream is on the default ({sound.sink_of_orlix()})")
            took = time.monotonic() - gone
            check(took < 1.5, f"within about a second of the removal ({took:.2f} s, polled)")
            check(kept_device(conf) == "OrlixDesk", "the chosen name is still kept")
            desk = null_sink(sound, "desk")
            check(wait_for(lambda: sound.sink_of_orlix() == "OrlixDesk", 10) == True,
                  f"the sink back, the stream moves back to it ({sound.sink_of_orlix()})")
            said = [line for line in o.stderr().splitlines() if "OrlixDesk went away" in line]
            check(len(said) == 1, f"the fall-back is said once: {said}")
            check(wait_for(lambda: "Sound device OrlixDesk is back" in o.stderr(), 5) == True,
                  "the player itself moved back onto the sink")
            # A sink that comes while the menu is open is listed there at
            # once (the newest last) and can be chosen.
            world.x("xdotool", "mousemove", "400", "60")
            time.sleep(0.2)
            world.x("xdotool", "click", "3")
            time.sleep(0.6)
            for key in TO_OUTPUT:
                world.x("xdotool", "key", key)
                time.sleep(0.15)
            check(null_sink(sound, "spare") is not None, "a third sink loaded while the menu is open")
            time.sleep(1.5)
            for key in ("Up", "Return"):
                world.x("xdotool", "key", key)
                time.sleep(0.15)
            check(wait_for(lambda: sound.sink_of_orlix() == "OrlixSpare", 10) == True,
                  f"chosen from the menu that was open as it came, the stream is on it ({sound.sink_of_orlix()})")
        except Exception as e:
            check(False, f"the PipeWire session: {e}")
        finally:
            if o:
                o.terminate()
                o.finish()
            if sound:
                sound.close()
            world.close()
    if failures:
        print("FAILED:", *failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
