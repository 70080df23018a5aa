"""The window's accessibility tree as a screen reader sees it, through AT-SPI.

The window's run starts the accessibility bus in its own D-Bus session (GTK's
bridge asks for it; the launcher is D-Bus activated) and the launcher names
the bus on the X display's root window. This process takes the address from
there once the window is up, never from its own session (whose bus may hold
other windows): one process reads one run's bus."""

import os
import re
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# What the run needs: GTK's ATK bridge loaded, which WebKit's own AT-SPI tree
# of the page plugs into.
WINDOW_ENV = {"NO_AT_BRIDGE": "0"}


def connect(display, timeout=30):
    """Joins the accessibility bus of the window running on `display`."""
    deadline = time.monotonic() + timeout
    while True:
        named = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], capture_output=True, text=True,
                               env=dict(os.environ, DISPLAY=display)).stdout
        found = re.search(r'"(.+)"', named)
        if found:
            break
        if time.monotonic() > deadline:
            raise AssertionError("no accessibility bus on %s: %s" % (display, named))
        time.sleep(0.2)
    # libatspi reads the address at its start; the programs this process
    # starts later must not inherit it.
    saved = {key: os.environ.get(key) for key in ("AT_SPI_BUS_ADDRESS", "DISPLAY")}
    os.environ.update(AT_SPI_BUS_ADDRESS=found.group(1), DISPLAY=display)
    try:
        Atspi.init()
    finally:
        for key, value in saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value


class Node:
    def __init__(self, accessible):
        self.a = accessible

    @property
    def role(self):
        return self.a.get_role_name()

    @property
    def name(self):
        return self.a.get_name() or ""

    @property
    def description(self):
        return self.a.get_description() or ""

    def states(self):
        found = self.a.get_state_set()
        return {state.value_nick for state in Atspi.StateType.__enum_values__.values()
                if found.contains(state)}

    def attributes(self):
        return dict(self.a.get_attributes() or {})

    def text(self):
        if "Text" not in self.a.get_interfaces():
            return ""
        return Atspi.Text.get_text(self.a, 0, Atspi.Text.get_character_count(self.a))

    def value(self):
        if "Value" not in self.a.get_interfaces():
            return None
        return Atspi.Value.get_current_value(self.a)

    def extents(self):
        """x, y, width and height on the screen."""
        rect = Atspi.Component.get_extents(self.a, Atspi.CoordType.SCREEN)
        return rect.x, rect.y, rect.width, rect.height

    def children(self):
        out = []
        for index in range(self.a.get_child_count()):
            child = self.a.get_child_at_index(index)
            if child is not None:
                out.append(Node(child))
        return out

    def walk(self):
        yield self
        for child in self.children():
            yield from child.walk()

    def find_all(self, role, name=None):
        """Descendants (not this node) of `role`, named `name` if given."""
        return [node for child in self.children() for node in child.walk()
                if node.role == role and (name is None or node.name == name)]

    def find(self, role, name=None):
        found = self.find_all(role, name)
        return found[0] if found else None


def document(timeout=30):
    """The page of the one zenno-shell window, read fresh (no cached values)."""
    deadline = time.monotonic() + timeout
    while True:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is None or app.get_name() != "zenno-shell":
                continue
            app.clear_cache()
            page = Node(app).find("document web")
            if page is not None:
                return page
        if time.monotonic() > deadline:
            raise AssertionError("no zenno-shell page on the accessibility bus")
        time.sleep(0.2)


def until(read, timeout=15):
    """The first true value of read() (which reads the tree afresh)."""
    deadline = time.monotonic() + timeout
    while True:
        value = read(document())
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("the accessibility tree never showed it")
        time.sleep(0.3)


def focused(page):
    """The innermost node with the focus (the page itself says it has it too)."""
    found = [node for node in page.walk() if "focused" in node.states()]
    return found[-1] if found else None
