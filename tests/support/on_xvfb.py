"""Runs one command under a private Xvfb, with Qt on X11: on_xvfb.py CMD [ARG ...]"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb import Display  # noqa: E402

with Display() as display:
    env = display.env()
    env["QT_QPA_PLATFORM"] = "xcb"
    sys.exit(subprocess.run(sys.argv[1:], env=env).returncode)
