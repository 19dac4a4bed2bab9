#!/usr/bin/python3
"""Reads and clicks PenRook's menu bar from outside, through the accessibility bus, and
tells where the keyboard focus is.

    atspi_menu.py list --pid PID
        Prints every entry of the bar as one JSON array, in order, each entry as
        {"path": [...labels...], "label", "kind", "enabled", "checked", "shortcut", "tooltip"}.
        kind is "menu" (a submenu title), "item", "check" or "separator"; shortcut is
        the accelerator the toolkit exposes (such as "<Primary><Shift>s") or null;
        tooltip is the entry's tooltip (its accessible description) or null.

    atspi_menu.py activate --pid PID '["File", "Open Recent", "a.md"]'
        Clicks the item at that path. A path element may be [label, n] to take the
        n-th (1-based) entry of that label when several share it. Prints
        {"activated": [...]} or {"error": "..."} and exits 1 on error.

    atspi_menu.py selected --pid PID
        Prints the highlighted entries of the bar as one JSON array, from the bar's menu
        down to the entry highlighted in its open menu ([] with no menu open), each entry
        as [label, place among its siblings counted from 0, separators included].

    atspi_menu.py focus --pid PID
        Prints the object that has the keyboard focus in any of the program's windows as
        {"window": title, "role": role name, "name", "text"} (text: the contents of a
        text field, else null), or null when nothing of the program has the focus.

All wait up to --timeout seconds for the program to show up on the bus with a bar.
"""
import argparse
import json
import sys
import time

import pyatspi

# Subtrees that never hold the bar; the web views' trees are large.
PRUNED = {pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_DOCUMENT_FRAME}


def children(acc):
    out = []
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            out.append(c)
    return out


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def find_bar(app):
    """The menu bar whose first menu is the application menu (only the editor window has one)."""
    queue = children(app)
    while queue:
        acc = queue.pop(0)
        try:
            role = acc.getRole()
        except Exception:
            continue
        if role == pyatspi.ROLE_MENU_BAR:
            return acc
        if role not in PRUNED:
            queue.extend(children(acc))
    return None


def kind_of(acc):
    role = acc.getRole()
    if role == pyatspi.ROLE_MENU:
        return 'menu'
    if role == pyatspi.ROLE_CHECK_MENU_ITEM:
        return 'check'
    if role == pyatspi.ROLE_SEPARATOR:
        return 'separator'
    return 'item'


def shortcut_of(acc):
    # The toolkit exposes "mnemonic;sequence;accelerator" as the key binding of action 0.
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return None
    if action.nActions == 0:
        return None
    parts = (action.getKeyBinding(0) or '').split(';')
    accel = parts[2] if len(parts) > 2 else ''
    return accel or None


def describe(acc, path):
    state = acc.getState()
    kind = kind_of(acc)
    return {
        'path': path,
        'label': acc.name or '',
        'kind': kind,
        'enabled': state.contains(pyatspi.STATE_SENSITIVE) and state.contains(pyatspi.STATE_ENABLED),
        'checked': state.contains(pyatspi.STATE_CHECKED),
        'shortcut': None if kind in ('menu', 'separator') else shortcut_of(acc),
        'tooltip': acc.description or None,
    }


def walk(menu, path, out):
    for child in children(menu):
        entry = describe(child, path + [child.name or ''])
        out.append(entry)
        if entry['kind'] == 'menu':
            walk(child, entry['path'], out)


def wait_for_bar(pid, timeout):
    end = time.monotonic() + timeout
    while True:
        app = find_app(pid)
        bar = find_bar(app) if app is not None else None
        if bar is not None and bar.childCount > 0:
            return bar
        if time.monotonic() > end:
            raise LookupError('no menu bar of process %d on the accessibility bus' % pid)
        time.sleep(0.2)


def list_bar(bar):
    out = []
    walk(bar, [], out)
    return out


def resolve(bar, path):
    node = bar
    for step in path:
        label, nth = (step[0], step[1]) if isinstance(step, list) else (step, 1)
        matches = [c for c in children(node) if (c.name or '') == label]
        if len(matches) < nth:
            raise LookupError('no entry %r below %r' % (step, node.name))
        node = matches[nth - 1]
    return node


def activate(bar, path):
    item = resolve(bar, path)
    state = item.getState()
    if not state.contains(pyatspi.STATE_SENSITIVE):
        raise LookupError('entry %r is disabled' % (path,))
    try:
        action = item.queryAction()
    except NotImplementedError:
        raise LookupError('entry %r has no action' % (path,))
    if action.nActions == 0 or not action.doAction(0):
        raise LookupError('entry %r refused its action' % (path,))


def has_state(acc, state):
    try:
        return acc.getState().contains(state)
    except Exception:  # gone meanwhile
        return False


def selected_path(bar):
    path = []
    entries = children(bar)
    while True:
        at = next((i for i, c in enumerate(entries) if has_state(c, pyatspi.STATE_SELECTED)), None)
        if at is None:
            return path
        path.append([entries[at].name or '', at])
        entries = children(entries[at])


# Subtrees that never hold a text field; searched only for their own focus.
LEAVES = PRUNED | {pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE,
                   pyatspi.ROLE_LIST}


def focused(app):
    for window in children(app):
        queue = [window]
        while queue:
            acc = queue.pop(0)
            try:
                state = acc.getState()
                role = acc.getRole()
            except Exception:
                continue
            if state.contains(pyatspi.STATE_FOCUSED):
                try:
                    text = acc.queryText().getText(0, -1)
                except Exception:  # not a text field
                    text = None
                return {'window': window.name or '', 'role': acc.getRoleName(), 'name': acc.name or '',
                        'text': text}
            if role not in LEAVES:
                queue.extend(children(acc))
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('command', choices=['list', 'activate', 'selected', 'focus'])
    parser.add_argument('path', nargs='?')
    parser.add_argument('--pid', type=int, required=True)
    parser.add_argument('--timeout', type=float, default=30)
    args = parser.parse_intermixed_args()
    try:
        bar = wait_for_bar(args.pid, args.timeout)
        if args.command == 'list':
            print(json.dumps(list_bar(bar), ensure_ascii=False))
        elif args.command == 'selected':
            print(json.dumps(selected_path(bar), ensure_ascii=False))
        elif args.command == 'focus':
            print(json.dumps(focused(find_app(args.pid)), ensure_ascii=False))
        else:
            path = json.loads(args.path)
            activate(bar, path)
            print(json.dumps({'activated': path}, ensure_ascii=False))
    except LookupError as e:
        print(json.dumps({'error': str(e)}))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
