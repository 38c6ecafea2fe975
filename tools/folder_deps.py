#!/usr/bin/env python3
"""Lists which folder of src/ includes which, and fails on a cycle.

    tools/folder_deps.py [--quiet]

A folder may use another only if that one does not use it back, directly or
through others: each library can then be built, tested and understood on top
of the ones below it.
"""
import re
import sys
from pathlib import Path

SRC = Path(__file__).resolve().parent.parent / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.M)


def folder_includes():
    edges = {}
    for folder in sorted(p for p in SRC.iterdir() if p.is_dir()):
        uses = set()
        for f in folder.rglob("*"):
            if f.suffix in (".h", ".hpp", ".cpp", ".cc"):
                for target in INCLUDE.findall(f.read_text(errors="replace")):
                    if target != folder.name and (SRC / target).is_dir():
                        uses.add(target)
        edges[folder.name] = uses
    return edges


def find_cycle(edges):
    state = {}
    stack = []

    def visit(n):
        state[n] = "open"
        stack.append(n)
        for m in sorted(edges.get(n, ())):
            if state.get(m) == "open":
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = "done"
        return None

    for n in sorted(edges):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def main():
    edges = folder_includes()
    if "--quiet" not in sys.argv:
        for name, uses in edges.items():
            print(f"{name:10} -> {', '.join(sorted(uses)) or '-'}")
    cycle = find_cycle(edges)
    if cycle:
        print("folder cycle: " + " -> ".join(cycle), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
