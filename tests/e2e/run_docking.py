#!/usr/bin/env python3
"""Docking in the real program under a window manager (openbox) on Xvfb:
the mixer dragged near the player's edge snaps to it, moves with the player
when the player is dragged, and stays when dragged off on its own; the
docked places come back after a restart. Skipped (77) without openbox.

usage: run_docking.py ORLIX SKINS_DIR
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import run_session as rs  # noqa: E402
import xvfb  # noqa: E402
from e2e_common import check, failures, wait_for  # noqa: E402

L = rs.L


def drag(world, window, by):
    """As run_session's drag, without waiting for a place: snapping picks it."""
    x, y = world.geometry(window)[:2]
    grab = (x + 120, y + 12)
    world.x("xdotool", "mousemove", str(grab[0]), str(grab[1]))
    time.sleep(0.2)
    world.x("xdotool", "mousedown", "1")
    for step in (0.25, 0.5, 0.75, 1.0):
        world.x("xdotool", "mousemove", str(grab[0] + int(by[0] * step)), str(grab[1] + int(by[1] * step)))
        time.sleep(0.1)
    world.x("xdotool", "mouseup", "1")
    time.sleep(0.5)
    return world.geometry(window)


def main():
    if not shutil.which("openbox"):
        print("openbox not installed: skipped")
        return 77
    pw, ph = L["player"]["kSize"]
    conf = f"[player]\nx=100\ny=100\n[mixer]\nx={100 + pw + 60}\ny=160\nshown=true\n".encode()
    with xvfb.Display() as display:
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=display.env(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        world = rs.World(display)
        try:
            home = world.home("docking", [(os.path.join("config", "orlix", "orlix.conf"), conf)])
            o = rs.Orlix(world, home)
            try:
                mixer = o.wait_window("Orlix Mixer")
                player = o.window
                px, py = world.geometry(player)[:2]
                check((px, py) == (100, 100), f"the player where it was kept ({px}, {py})")
                # 60 pixels off to the right; dragged 53 back: 7 off, it snaps.
                mx, my = drag(world, mixer, (-53, 0))[:2]
                check((mx, my) == (px + pw, 160), f"the mixer snapped to the player's right edge at ({mx}, {my})")
                nx, ny = drag(world, player, (30, 40))[:2]
                mx, my = world.geometry(mixer)[:2]
                check((nx, ny) == (px + 30, py + 40) and (mx, my) == (nx + pw, 200),
                      f"the docked mixer moved with the player: player ({nx}, {ny}), mixer ({mx}, {my})")
                # Dragged off on its own, it stays when the player moves again.
                ax, ay = drag(world, mixer, (150, 100))[:2]
                drag(world, player, (-30, -40))
                bx, by = world.geometry(mixer)[:2]
                check((ax, ay) == (bx, by), f"the undocked mixer stayed at ({ax}, {ay}): now ({bx}, {by})")
                # Docked again, and kept so.
                drag(world, mixer, (px + pw - ax + 4, 0))
                docked = world.geometry(mixer)[:2]
                check(docked[0] == px + pw, f"docked again at {docked}")
                time.sleep(1.5)
                o.terminate()
            finally:
                o.finish()
            o = rs.Orlix(world, home)
            try:
                again = world.geometry(o.wait_window("Orlix Mixer"))[:2]
                check(again == docked, f"after a restart the mixer is docked where it was ({again})")
                nx, ny = drag(world, o.window, (20, 20))[:2]
                mx, my = world.geometry(o.wait_window("Orlix Mixer"))[:2]
                check((mx - nx, my - ny) == (docked[0] - px, docked[1] - py), "and moves with the player")
            finally:
                o.finish()
        finally:
            world.close()
            wm.terminate()
            wm.wait()
    if failures:
        print("FAILED:", *failures, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
