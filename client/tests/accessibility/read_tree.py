"""Reads the client's window as a screen reader does, over AT-SPI, and checks what a
person using one would depend on. Run inside the D-Bus session the client runs in.

    read_tree.py CHECK

CHECK names a function below. Each waits (within a bound) for the tree to show what it
expects and exits 1 with the tree printed when it never does."""
import subprocess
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


def poll(condition, seconds):
    """(app, result) once the condition holds, or None after the given time; also the
    last error seen while reading."""
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        app = application()
        if app is not None:
            try:
                result = condition(app)
                if result:
                    return (app, result), None
            except Exception as error:  # the tree changes while it is read
                last = error
        time.sleep(0.2)
    return None, last


def wait_for(what, condition):
    found, last = poll(condition, BOUND_SECONDS)
    if found is not None:
        return found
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


def items_of(app):
    messages = find(app, pyatspi.ROLE_LIST, "Messages")
    if messages is None:
        return None
    return [(role, name) for role, name, _ in entries(messages)]


def send_with_keyboard(text):
    """Types a message into the chat input and sends it, as a person would."""
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Client - Qt$"],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    geometry = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", window],
        capture_output=True, text=True, check=True).stdout.split())
    # No window manager: the keyboard follows the pointer, which rests on the input.
    subprocess.run(["xdotool", "mousemove", "--window", window, str(int(geometry["WIDTH"]) // 2),
                    str(int(geometry["HEIGHT"]) - 15), "click", "1"], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "type", "--delay", "50", text], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def history():
    """The history is a list "Messages" of the shown messages, each read as its author,
    time, text and picture count; it follows a change of channel and a new message."""
    def channel(app):
        lst = find(app, pyatspi.ROLE_LIST, "Channels")
        if lst is None:
            return None
        for i in range(lst.childCount):
            if lst.getChildAtIndex(i).name == "pictures":
                return lst.getChildAtIndex(i)
        return None

    _, pictures = wait_for("the channel pictures", channel)
    press(pictures)

    def with_pictures(app):
        items = items_of(app)
        return items and all(role == "list item" for role, _ in items) and any(
            name.endswith(" picture") or name.endswith(" pictures") for _, name in items)

    _, _ = wait_for("messages with pictures in the Messages list", with_pictures)
    # Keys typed while the pointer or the focus is not yet where they should go are
    # lost on a busy machine: a message that does not arrive is typed again.
    for attempt in range(5):
        text = f"read by a screen reader {attempt} {int(time.time())}"
        send_with_keyboard(text)

        def arrived(app):
            items = items_of(app)
            return items and items[-1][1].endswith(": " + text)

        found, _ = poll(arrived, 10)
        if found is not None:
            break
    app, _ = wait_for(f"the new message {text!r} as the last item", arrived)
    print(f"ok: {len(items_of(app))} messages shown, the last: {items_of(app)[-1][1]!r}")


if __name__ == "__main__":
    globals()[sys.argv[1]]()
