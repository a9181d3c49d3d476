"""Reads the client's window as a screen reader does, over AT-SPI, and checks what a
person using one would depend on. Run inside the D-Bus session the client runs in.

    read_tree.py CHECK

CHECK names a function below. Each waits (within a bound) for the tree to show what it
expects and exits 1 with the tree printed when it never does."""
import sys
import time

import pyatspi

BOUND_SECONDS = 60


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "client":
            return app
    return None


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def describe(node):
    states = node.getState()
    marks = [name for name, state in (("selected", pyatspi.STATE_SELECTED),
                                      ("selectable", pyatspi.STATE_SELECTABLE),
                                      ("sensitive", pyatspi.STATE_SENSITIVE))
             if states.contains(state)]
    return f"{node.getRoleName()} {node.name!r} [{' '.join(marks)}]"


def dump(node):
    return "\n".join("  " * depth + describe(n) for n, depth in walk(node))


def find(node, role, name):
    for n, _ in walk(node):
        if n.getRole() == role and n.name == name:
            return n
    return None


def entries(lst):
    return [(c.getRoleName(), c.name, c.getState().contains(pyatspi.STATE_SELECTED))
            for c in (lst.getChildAtIndex(i) for i in range(lst.childCount))]


def wait_for(what, condition):
    deadline = time.monotonic() + BOUND_SECONDS
    last = None
    while time.monotonic() < deadline:
        app = application()
        if app is not None:
            try:
                result = condition(app)
                if result:
                    return app, result
            except Exception as error:  # the tree changes while it is read
                last = error
        time.sleep(0.2)
    app = application()
    sys.stderr.write(f"FAIL: {what}\n")
    if last is not None:
        sys.stderr.write(f"last error: {last}\n")
    sys.stderr.write(dump(app) + "\n" if app is not None else "no application named client\n")
    sys.exit(1)


def press(node):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == "Press":
            actions.doAction(i)
            return
    names = [actions.getName(i) for i in range(actions.nActions)]
    raise RuntimeError(f"{describe(node)} has no Press action: {names}")


def bars():
    """The channel and member bars are lists of their names; "+" is the button
    "Create channel"; pressing a channel through the reader makes it the selected one."""
    def lists(app):
        channels = find(app, pyatspi.ROLE_LIST, "Channels")
        members = find(app, pyatspi.ROLE_LIST, "Members")
        if channels is None or members is None or channels.childCount < 3:
            return None
        if members.childCount < 1:
            return None
        return channels, members

    _, (channels, members) = wait_for("the bars as lists", lists)
    shown = entries(channels)
    items = [e for e in shown if e[0] == "list item"]
    if shown[-1][:2] != ("push button", "Create channel"):
        raise SystemExit(f"FAIL: the list does not end with the Create channel button: {shown}")
    if not all(e[0] == "list item" for e in entries(members)):
        raise SystemExit(f"FAIL: members are not list items: {entries(members)}")
    # Choose a channel that is not the shown one, as a reader's user would.
    target = next(i for i, e in enumerate(shown) if e[0] == "list item" and not e[2])
    name = shown[target][1]
    press(channels.getChildAtIndex(target))

    def selected(app):
        lst = find(app, pyatspi.ROLE_LIST, "Channels")
        now = [e for e in entries(lst) if e[0] == "list item"]
        chosen = [e[1] for e in now if e[2]]
        return chosen == [name]

    wait_for(f"{name!r} selected after pressing it", selected)
    print(f"ok: {len(items)} channels, {members.childCount} members, {name!r} selected")


if __name__ == "__main__":
    globals()[sys.argv[1]]()
