"""A GTK drag source for tests: a small window at the top left of the display
whose label, dragged, offers URIs as text/uri-list (and as text/plain), as a
browser or a file manager offers a link or a file.

    drag_source.py URI...

Prints "ready X Y" (the label's centre on the screen) once it is shown, and
"dragged" each time a drop target has taken the data. Runs until killed.
`drag(display, uri, to)` runs it and drags its URI to a point of the display
with the X server's pointer (xdotool).
"""

import os
import subprocess
import sys
import time

URI_LIST, TEXT = 0, 1


def drag(display, uri, to):
    """Drags `uri` from a drag source onto the point `to` of `display` and lets go."""
    env = dict(os.environ, DISPLAY=display)
    source = subprocess.Popen(["/usr/bin/python3", os.path.abspath(__file__), uri], env=env,
                              stdout=subprocess.PIPE, text=True)
    try:
        ready = source.stdout.readline().split()
        assert ready and ready[0] == "ready", ready
        x, y = int(ready[1]), int(ready[2])
        # Past GTK's drag threshold first, then across, then a rest over the
        # target so that it has seen the drag before the button goes up.
        steps = [("mousemove", x, y), ("mousedown", 1), ("mousemove", x + 5, y + 5),
                 ("mousemove", x + 20, y + 20)]
        steps += [("mousemove", x + (to[0] - x) * k // 8, y + (to[1] - y) * k // 8)
                  for k in range(1, 9)]
        steps += [("mousemove", to[0] + 1, to[1] + 1), ("sleep", 0.5), ("mousemove", *to),
                  ("sleep", 0.5), ("mouseup", 1)]
        for step in steps:
            if step[0] == "sleep":
                time.sleep(step[1])
                continue
            subprocess.run(["xdotool", *map(str, step)], env=env, check=True, timeout=10)
            time.sleep(0.05)
        assert source.stdout.readline().strip() == "dragged"
        # WebKit may take the data while the pointer moves: the drop itself
        # comes after the button is let go, and the source must still be there.
        time.sleep(1.5)
    finally:
        source.kill()
        source.wait()


def main(uris):
    import gi

    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, GLib, Gtk
    window = Gtk.Window(type=Gtk.WindowType.POPUP)
    window.move(0, 0)
    window.set_default_size(120, 60)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="drag me"))
    window.add(box)
    targets = [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST),
               Gtk.TargetEntry.new("text/plain", 0, TEXT)]
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets,
                        Gdk.DragAction.COPY | Gdk.DragAction.LINK | Gdk.DragAction.MOVE)

    def data_get(widget, context, data, info, time):
        if info == URI_LIST:
            data.set_uris(uris)
        else:
            data.set_text("\n".join(uris), -1)
        print("dragged", flush=True)

    box.connect("drag-data-get", data_get)

    def shown(*_):
        # Stacked above the windows already there: no window manager raises it.
        window.get_window().raise_()
        allocation = box.get_allocation()
        x, y = box.get_window().get_origin()[1:]
        print("ready", x + allocation.width // 2, y + allocation.height // 2, flush=True)
        return False

    window.connect("map-event", lambda *_: GLib.timeout_add(100, shown))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1:])
