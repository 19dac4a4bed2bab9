#!/usr/bin/python3
"""Reads the controls of PenRook's pages as a screen reader does: through the
accessibility bus, with the names the toolkit and the web engine give them.

    atspi_names.py controls --pid PID --window TITLE

        Prints [role name, accessible name] for every field, button, check box and list
        in the page of the window with that title, in tree order, as one JSON array.
        The page's tree may live in a web process, a child of the program: it is
        followed from the web view into that process.

Waits up to --timeout seconds for the window's page to show at least one control.
"""
import argparse
import json
import os
import sys
import time

import pyatspi

CONTROLS = {pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
            pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST, pyatspi.ROLE_PASSWORD_TEXT}
MAX_NODES = 20000


def children(acc):
    out = []
    try:
        count = acc.childCount
    except Exception:
        return out
    for i in range(count):
        try:
            c = acc.getChildAtIndex(i)
        except Exception:
            continue
        if c is not None:
            out.append(c)
    return out


def parent_pid(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            # The name may hold spaces; the fields after its closing parenthesis do not.
            return int(f.read().rsplit(')', 1)[1].split()[1])
    except Exception:
        return None


def program_apps(pid):
    """The program's own entry on the bus and those of its web processes."""
    apps = []
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            p = app.get_process_id()
        except Exception:
            continue
        if p == pid or parent_pid(p) == pid:
            apps.append(app)
    return apps


def controls_below(root):
    out = []
    stack = [root]
    seen = 0
    while stack and seen < MAX_NODES:
        acc = stack.pop()
        seen += 1
        try:
            role = acc.getRole()
            if role in CONTROLS:
                out.append([acc.getRoleName(), acc.name or ''])
        except Exception:
            continue
        stack.extend(reversed(children(acc)))
    return out


def window_controls(pid, title):
    for app in program_apps(pid):
        for window in children(app):
            if (window.name or '') == title:
                found = controls_below(window)
                if found:
                    return found
    # A web process's tree stands on its own on the bus, under a document named
    # after the page's title.
    for app in program_apps(pid):
        if app.get_process_id() == pid:
            continue
        for top in children(app):
            queue = [top]
            while queue:
                acc = queue.pop(0)
                try:
                    role = acc.getRole()
                except Exception:
                    continue
                if role in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME) and (acc.name or '') == title:
                    return controls_below(acc)
                if role not in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME):
                    queue.extend(children(acc))
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('command', choices=['controls'])
    parser.add_argument('--pid', type=int, required=True)
    parser.add_argument('--window', required=True)
    parser.add_argument('--timeout', type=float, default=30)
    args = parser.parse_args()
    end = time.monotonic() + args.timeout
    while True:
        found = window_controls(args.pid, args.window)
        if found or time.monotonic() > end:
            break
        time.sleep(0.5)
    print(json.dumps(found, ensure_ascii=False))
    return 0 if found else 1


if __name__ == '__main__':
    sys.exit(main())
