#!/usr/bin/python3
"""AT-SPI client for run_atspi.py (the system's Python, where pyatspi is):
lists what the application named APP shows, one "role|name|actions" line
each; with "press NAME" also presses the first button of that name.

usage: atspi_client.py APP [press NAME]
"""
import sys
import time

import pyatspi


def walk(node, out, depth=0):
    if node is None or depth > 40:
        return
    try:
        actions = node.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
    except NotImplementedError:
        actions, names = None, []
    out.append((node.getRoleName(), node.name, names, actions))
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), out, depth + 1)


def main():
    app_name = sys.argv[1]
    desktop = pyatspi.Registry.getDesktop(0)
    app = None
    for _ in range(100):
        app = next((a for a in desktop if a is not None and a.name == app_name), None)
        if app is not None:
            break
        time.sleep(0.1)
    if app is None:
        print("no application", app_name, [a.name for a in desktop if a is not None])
        return 1
    found = []
    walk(app, found)
    for role, name, names, _ in found:
        print(f"{role}|{name}|{','.join(names)}")
    if len(sys.argv) > 3 and sys.argv[2] == "press":
        for role, name, names, actions in found:
            if role == "push button" and name == sys.argv[3] and actions:
                actions.doAction(names.index("Press") if "Press" in names else 0)
                print("pressed", name)
                return 0
        print("nothing to press named", sys.argv[3])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
