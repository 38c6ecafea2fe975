#!/usr/bin/env python3
"""The committed skin is exactly what the generator draws today.

    skin_regenerates.py SKINGEN SKINS_DIR

Draws the skin into a temporary folder and compares every file byte for
byte with the committed one, both ways, so a control moved in the layout
table without regenerating the art (or art edited by hand) fails here.
"""
import subprocess
import sys
import tempfile
from pathlib import Path


def files(root):
    return {p.relative_to(root).as_posix() for p in root.rglob("*.png")}


def main():
    skingen, committed = sys.argv[1], Path(sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        fresh = Path(tmp)
        subprocess.run([skingen, str(fresh)], check=True)
        drawn, kept = files(fresh), files(committed)
        problems = [f"not drawn any more: {n}" for n in sorted(kept - drawn)]
        problems += [f"drawn but not committed: {n}" for n in sorted(drawn - kept)]
        problems += [f"differs: {n}" for n in sorted(drawn & kept)
                     if (fresh / n).read_bytes() != (committed / n).read_bytes()]
    for p in problems:
        print(p)
    if problems:
        print("regenerate with: build/tools/skingen/skingen skins")
        return 1
    print(f"{len(drawn)} skin files match the generator")
    return 0


if __name__ == "__main__":
    sys.exit(main())
