"""Reads the client's window as a screen reader does, over AT-SPI, and checks what a
person using one would depend on. Run inside the D-Bus session the client runs in.

    read_tree.py CHECK

CHECK names a function below. Each waits (within a bound) for the tree to show what it
expects and exits 1 with the tree printed when it never does."""
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from other_user import OtherUser  # noqa: E402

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
        # The registry itself may not answer yet while the accessibility bus starts on a
        # busy machine, nor an application that is still registering.
        try:
            app = application()
            if app is not None:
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
    sys.stderr.write(f"FAIL: {what}\n")
    if last is not None:
        sys.stderr.write(f"last error: {last!r}\n")
    try:
        app = application()
        sys.stderr.write(dump(app) + "\n" if app is not None else "no application named client\n")
    except Exception as error:
        sys.stderr.write(f"the tree could not be read: {error!r}\n")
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
    # The bars are read once the server's data is in them: every channel the server
    # has, the button, and a member at least. What is checked of them is then read from
    # that one reading, not from a tree still being filled.
    channel_count = len(OtherUser().channels)

    def lists(app):
        channels = find(app, pyatspi.ROLE_LIST, "Channels")
        members = find(app, pyatspi.ROLE_LIST, "Members")
        if channels is None or members is None:
            return None
        shown = entries(channels)
        listed = entries(members)
        if len([e for e in shown if e[0] == "list item"]) < channel_count or not listed:
            return None
        if ("push button", "Create channel") not in [e[:2] for e in shown]:
            return None
        return channels, members, shown, listed

    _, (channels, members, shown, listed) = wait_for("the bars as lists", lists)
    items = [e for e in shown if e[0] == "list item"]
    if shown[-1][:2] != ("push button", "Create channel"):
        raise SystemExit(f"FAIL: the list does not end with the Create channel button: {shown}")
    if not all(e[0] == "list item" for e in listed):
        raise SystemExit(f"FAIL: members are not list items: {listed}")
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
    print(f"ok: {len(items)} channels, {len(listed)} members, {name!r} selected")


def items_of(app):
    messages = find(app, pyatspi.ROLE_LIST, "Messages")
    if messages is None:
        return None
    return [(role, name) for role, name, _ in entries(messages)]


def click_chat_input():
    """Puts the pointer on the chat input and clicks it: without a window manager the
    keyboard follows the pointer."""
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Client - Qt$"],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    geometry = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", window],
        capture_output=True, text=True, check=True).stdout.split())
    subprocess.run(["xdotool", "mousemove", "--window", window, str(int(geometry["WIDTH"]) // 2),
                    str(int(geometry["HEIGHT"]) - 15), "click", "1"], check=True)
    time.sleep(0.3)


def send_with_keyboard(text):
    """Types a message into the chat input and sends it, as a person would."""
    click_chat_input()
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


def top_level(app):
    return next(app.getChildAtIndex(i) for i in range(app.childCount)
                if app.getChildAtIndex(i).name == "Client - Qt")


def reach():
    """The window as a window holding the shown screen only; how many messages came to a
    channel not shown, in its description; a message in the shown channel announced,
    its links as links with their targets; Ctrl+N puts the focus in the new channel's
    name."""
    def main_screen(app):
        window = top_level(app)
        roles = [window.getChildAtIndex(i).getRoleName() for i in range(window.childCount)]
        # Qt gives a top-level Window the role of a frame on AT-SPI, as toolkits do for a
        # window with a title.
        return window.getRole() == pyatspi.ROLE_FRAME and roles == ["filler", "notification"]

    app, _ = wait_for("a window holding the main screen and the announcements", main_screen)
    names = [n.name for n, _ in walk(top_level(app))]
    for hidden in ("Waiting to to be authenticated...", "Username", "Password"):
        if hidden in names:
            raise SystemExit(f"FAIL: {hidden!r} of a screen not shown is in the tree")

    def channel_items(app):
        lst = find(app, pyatspi.ROLE_LIST, "Channels")
        return {c.name: c for c in (lst.getChildAtIndex(i) for i in range(lst.childCount))}

    _, items = wait_for("the channels", channel_items)
    shown = next(name for name, c in items.items() if c.getState().contains(pyatspi.STATE_SELECTED))
    other = OtherUser()
    elsewhere = next(name for name in other.channels if name != shown)
    other.post(elsewhere, "hello from elsewhere")
    other.post(elsewhere, "and again")
    wait_for(f"two new messages in {elsewhere!r}",
             lambda app: channel_items(app)[elsewhere].description == "2 new messages")
    if channel_items(application())[shown].description != "":
        raise SystemExit("FAIL: the shown channel tells of new messages")

    target = "https://example.org/read/by?a=reader"
    other.post(shown, f"look at {target} please")

    def announced(app):
        window = top_level(app)
        notice = window.getChildAtIndex(window.childCount - 1)
        return notice.name == f"bob: look at {target} please"

    wait_for("the message announced", announced)

    def link_of_last(app):
        messages = find(app, pyatspi.ROLE_LIST, "Messages")
        last = messages.getChildAtIndex(messages.childCount - 1)
        links = [last.getChildAtIndex(i) for i in range(last.childCount)]
        return [(link.getRoleName(), link.name, link.description) for link in links] == [
            ("link", target, target)]

    wait_for("the link of the last message", link_of_last)

    for attempt in range(5):
        click_chat_input()
        subprocess.run(["xdotool", "key", "ctrl+n"], check=True)

        def name_field_focused(app):
            for n, _ in walk(top_level(app)):
                if n.getState().contains(pyatspi.STATE_FOCUSED) and n.name == "Channel Name":
                    return n.getRole() == pyatspi.ROLE_TEXT
            return False

        found, _ = poll(name_field_focused, 10)
        if found is not None:
            break
    wait_for("the focus in the create-channel form's name after Ctrl+N", name_field_focused)
    print(f"ok: window, descriptions, announcement, link and Ctrl+N ({elsewhere!r}, {shown!r})")


if __name__ == "__main__":
    globals()[sys.argv[1]]()
