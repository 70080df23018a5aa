"""A GTK drag source for tests: a small window at the top left of the display
whose label, dragged, offers URIs as text/uri-list (and as text/plain), as a
browser or a file manager offers a link or a file.

    drag_source.py URI...

Prints "ready X Y" (the label's centre on the screen) once it is shown, and
"dragged" each time a drop target has taken the data. Runs until killed.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

URI_LIST, TEXT = 0, 1


def main(uris):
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
