#!/usr/bin/env python3
"""The real program on a native Wayland session (weston's headless backend,
a compositor of the test's own): the kept window places are neither used
nor written over, the rest of the session is kept as on X11.

usage: run_wayland.py ORLIX
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ORLIX = sys.argv[1]


def kept(conf):
    """The settings file as {section/key: value}."""
    out, section = {}, ""
    with open(conf) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line.strip("[]")
            elif "=" in line:
                k, v = line.split("=", 1)
                out[f"{section}/{k}"] = v
    return out


def main():
    if not shutil.which("weston"):
        print("FAIL weston is not installed (tools/deps.sh test)")
        return 1
    folder = tempfile.mkdtemp(prefix="orlix-wayland-")
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER="dummy", QT_QPA_PLATFORM="wayland",
               WAYLAND_DISPLAY="orlix-test", DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-bus"))
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=orlix-test", "--idle-time=0"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failed = []
    try:
        for _ in range(100):
            if os.path.exists(os.path.join(runtime, "orlix-test")):
                break
            time.sleep(0.1)
        exe = os.path.join(folder, "orlix")
        shutil.copy2(ORLIX, exe)
        conf = os.path.join(folder, "orlix.conf")
        with open(conf, "w") as f:
            f.write("[player]\nx=300\ny=200\n[mixer]\nx=40\ny=60\nshown=1\n[volume]\nmaster=40\n")
        proc = subprocess.Popen([exe], env=env, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(3)   # shown, the mixer too, and their places read back as 0,0
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
            failed.append("SIGTERM ends it")
        err = proc.stderr.read().decode(errors="replace")
        values = kept(conf)
        for key, want in (("player/x", "300"), ("player/y", "200"), ("mixer/x", "40"), ("mixer/y", "60"),
                          ("mixer/shown", "true"), ("volume/master", "40")):
            ok = values.get(key) == want
            print(("ok  " if ok else "FAIL ") + f"{key}={values.get(key)} (kept as {want})")
            if not ok:
                failed.append(key)
        # the session was written in this run: the rest of it is there
        for key in ("volume/pcm", "playback/shuffle"):
            ok = key in values
            print(("ok  " if ok else "FAIL ") + f"{key} written")
            if not ok:
                failed.append(key)
        if proc.returncode not in (-signal.SIGTERM, 0):
            failed.append(f"status {proc.returncode}: {err[:300]}")
    finally:
        weston.terminate()
        weston.wait()
        if not failed:
            shutil.rmtree(folder, ignore_errors=True)
    if failed:
        print("FAILED:", *failed, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
