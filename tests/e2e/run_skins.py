#!/usr/bin/env python3
"""Skins in the real program under Xvfb: the second built-in skin chosen
from the right-click menu repaints every window at once and comes back
after a restart; a skin folder made here is listed and shown, with the
built-in pictures where it has none. What the windows show is compared
with the skin's own pictures where no control covers the face.

usage: run_skins.py ORLIX SKINS_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import run_session as rs  # noqa: E402  (its World and Orlix: a program that keeps its files as installed)
import xvfb  # noqa: E402
from e2e_common import check, failures, wait_for  # noqa: E402

SKINS = sys.argv[2]
# Windows apart on the screen, all shown, so each can be read whole.
PLACES = {"player": (0, 0), "playlist": (500, 0), "mixer": (20, 300), "equalizer": (320, 420)}
TITLES = {"player": "Orlix", "playlist": "Orlix Playlist", "mixer": "Orlix Mixer", "equalizer": "Orlix Equalizer"}
# A stretch of each face that no control covers: x, y, w, h.
BARE = {"player": (400, 18, 45, 32), "playlist": (8, 60, 16, 150), "mixer": (165, 55, 50, 50),
        "equalizer": (120, 6, 250, 12)}
CONF = "".join(f"[{w}]\nx={x}\ny={y}\n" + ("shown=true\n" if w != "player" else "")
               for w, (x, y) in PLACES.items()).encode()
# The menu from its last entry up: Close Orlix, About Orlix, Skins.
TO_SKINS = ["Up", "Up", "Up", "Right"]


def differing(shot, picture, area):
    """Pixels of the area that differ between a window's shot and a picture."""
    x, y, w, h = area
    crop = f"{w}x{h}+{x}+{y}"
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", f"{shot}[{crop}]", f"{picture}[{crop}]", "null:"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        return int(float(r.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1


def shots(world, o, folder, tag):
    out = {}
    for name, title in TITLES.items():
        win = o.wait_window(title)
        path = os.path.join(folder, f"{tag}-{name}.png")
        world.x("import", "-window", win, path)
        out[name] = path
    return out


def looks_like(world, o, folder, tag, faces):
    """Each window against the face it should show; faces: window -> png."""
    taken = shots(world, o, folder, tag)
    for name, face in faces.items():
        n = differing(taken[name], face, BARE[name])
        check(n == 0, f"{tag}: the {name} window shows {os.path.relpath(face, SKINS) if face.startswith(SKINS) else os.path.basename(face)}"
              f" ({n} pixels differ)")


def choose(world, o, downs):
    """Right-click on the player's bare face, Skins, the entry `downs` below the first."""
    x, y = PLACES["player"]
    world.x("xdotool", "mousemove", str(x + 400), str(y + 60))
    time.sleep(0.2)
    world.x("xdotool", "click", "3")
    time.sleep(0.6)
    for key in TO_SKINS + ["Down"] * downs + ["Return"]:
        world.x("xdotool", "key", key)
        time.sleep(0.15)
    time.sleep(0.6)


def faces(folder):
    return {w: os.path.join(SKINS, folder, w, "face.png") for w in TITLES}


def conf_skin(conf):
    try:
        return rs.settings(conf).get("skin/name")
    except FileNotFoundError:
        return None


def gone(world, folder):
    """A kept skin that is not there: said once, the built-in one shown, the name kept."""
    conf_text = CONF + b"[skin]\nname=gone\n"
    home = world.home("gone", [(os.path.join("config", "orlix", "orlix.conf"), conf_text)])
    conf = os.path.join(home, "config", "orlix", "orlix.conf")
    o = rs.Orlix(world, home)
    try:
        looks_like(world, o, folder, "a kept skin that is gone", faces(""))
        said = [line for line in o.stderr().splitlines() if line.startswith("orlix: skin")]
        check(len(said) == 1 and "refused" in said[0], f"one line says the skin is not there: {said}")
        o.terminate()
        check(conf_skin(conf) == "gone", "its name is still kept")
    finally:
        o.finish()


def at_twice(world, folder):
    """At QT_SCALE_FACTOR=2 the player is twice its size, drawn from the 2x art."""
    home = world.home("twice", [(os.path.join("config", "orlix", "orlix.conf"), b"[player]\nx=0\ny=0\n")])
    os.environ["QT_SCALE_FACTOR"] = "2"
    try:
        o = rs.Orlix(world, home)
    finally:
        del os.environ["QT_SCALE_FACTOR"]
    try:
        w, h = world.geometry(o.window)[2:]
        check((w, h) == (928, 538), f"at a scale of 2 the player window is {w} x {h}")
        shot = os.path.join(folder, "twice-player.png")
        world.x("import", "-window", o.window, shot)
        coarse = os.path.join(folder, "doubled.png")
        subprocess.run(["convert", os.path.join(SKINS, "player", "face.png"), "-filter", "point", "-resize", "200%",
                        coarse], check=True)
        badge = (2 * 287, 2 * 18, 2 * 100, 2 * 37)   # the wordmark: edges everywhere
        fine = differing(shot, os.path.join(SKINS, "player", "face@2x.png"), badge)
        doubled = differing(shot, coarse, badge)
        check(fine == 0 and doubled > 200,
              f"at a scale of 2 the face is the 2x art ({fine} pixels differ), not doubled pixels ({doubled} differ)")
    finally:
        o.finish()


def main():
    folder = tempfile.mkdtemp(prefix="orlix-skins-")
    mine_face = os.path.join(folder, "mine-face.png")
    subprocess.run(["convert", "-size", "464x269", "xc:#c03090", f"PNG32:{mine_face}"], check=True)
    with open(mine_face, "rb") as f:
        mine_bytes = f.read()
    skin_dir = os.path.join("data", "orlix", "skins", "mine")
    with xvfb.Display() as display:
        world = rs.World(display)
        try:
            home = world.home("skins", [(os.path.join("config", "orlix", "orlix.conf"), CONF),
                                        (os.path.join(skin_dir, "skin.txt"), b"name = Mine\nlcd = #ff00ff\n"),
                                        (os.path.join(skin_dir, "player", "face.png"), mine_bytes)])
            conf = os.path.join(home, "config", "orlix", "orlix.conf")
            o = rs.Orlix(world, home)
            try:
                looks_like(world, o, folder, "first start", faces(""))
                choose(world, o, 1)
                looks_like(world, o, folder, "ember chosen", faces("ember"))
                check(wait_for(lambda: conf_skin(conf) == "ember", 5), "the skin chosen is kept in orlix.conf")
                check(o.terminate() is not None, "closed")
            finally:
                o.finish()
            o = rs.Orlix(world, home)
            try:
                looks_like(world, o, folder, "after a restart", faces("ember"))
                choose(world, o, 2)
                own = faces("")
                own["player"] = mine_face
                looks_like(world, o, folder, "the user's skin chosen", own)
                check(wait_for(lambda: conf_skin(conf) == "mine", 5), "the user's skin kept in orlix.conf")
                check("orlix: skin" not in o.stderr(), f"nothing said of the skins: {o.stderr()!r}")
                o.terminate()
            finally:
                o.finish()
            at_twice(world, folder)
            gone(world, folder)
        finally:
            world.close()
    if failures:
        print("FAILED:", *failures, sep="\n  ")
        print("shots kept in", folder)
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
