"""A private Xvfb for one test run.

Xvfb picks a free display number itself (-displayfd) and says which, so runs
that start at the same moment never share or steal one another's display.
"""
import os
import subprocess
import time


class Display:
    def __init__(self, white_root=False):
        self.white_root = white_root

    def __enter__(self):
        read_end, write_end = os.pipe()
        # -noreset: a server that resets when its last client leaves refuses
        # the next program of the same run while it does.
        cmd = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset"]
        if self.white_root:
            cmd.append("-wr")
        self.proc = subprocess.Popen(cmd, pass_fds=(write_end,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()   # written once the server accepts clients
        if not number:
            self.proc.wait()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self._wait_accepting(number)
        return self

    def _wait_accepting(self, number, timeout=10):
        """Until the server takes a client: its socket accepts and a client
        gets through the set-up."""
        end = time.time() + timeout
        while time.time() < end:
            r = subprocess.run(["xdpyinfo", "-display", self.name], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            if r.returncode == 0:
                return
            time.sleep(0.05)
        raise RuntimeError(f"Xvfb {self.name} does not take clients")

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()

    def env(self):
        return dict(os.environ, DISPLAY=self.name)
