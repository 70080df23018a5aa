#!/usr/bin/python3
"""A notification server and launcher-entry listener for a private session bus.

Owns org.freedesktop.Notifications and listens to the
com.canonical.Unity.LauncherEntry "Update" signal. Every call and signal is
appended to the file given as the first argument as one JSON object a line:
  {"call": "Notify", "app_name": ..., "summary": ..., "body": ..., "hints": {...}, ...}
  {"signal": "Update", "app_uri": ..., "properties": {...}}
Once the name is owned, the second argument (a path) is created, so a caller
knows the server is ready.
"""
import json
import sys

from gi.repository import Gio, GLib

INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""


def types_of(dictionary):
    """The D-Bus type of each value of an a{sv} variant, by key."""
    return {dictionary.get_child_value(i).get_child_value(0).get_string():
            dictionary.get_child_value(i).get_child_value(1).get_variant().get_type_string()
            for i in range(dictionary.n_children())}


class Recorder:
    def __init__(self, log_path, ready_path):
        self.log = open(log_path, "a", encoding="utf-8")
        self.ready_path = ready_path
        self.next_id = 1

    def write(self, entry):
        self.log.write(json.dumps(entry, sort_keys=True) + "\n")
        self.log.flush()

    def on_call(self, conn, sender, path, iface, method, params, invocation):
        args = params.unpack()
        if method == "Notify":
            app_name, replaces_id, icon, summary, body, actions, hints, timeout = args
            self.write({"call": "Notify", "app_name": app_name, "replaces_id": replaces_id,
                        "app_icon": icon, "summary": summary, "body": body,
                        "actions": actions, "hints": hints, "expire_timeout": timeout,
                        "hint_types": types_of(params.get_child_value(6))})
            invocation.return_value(GLib.Variant("(u)", (self.next_id,)))
            self.next_id += 1
        elif method == "CloseNotification":
            self.write({"call": method, "id": args[0]})
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "zenno", "1", "1.2")))

    def on_signal(self, conn, sender, path, iface, signal, params):
        app_uri, properties = params.unpack()
        self.write({"signal": signal, "path": path, "app_uri": app_uri,
                    "properties": properties,
                    "property_types": types_of(params.get_child_value(1))})

    def on_bus(self, conn, name):
        node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
        conn.register_object("/org/freedesktop/Notifications", node.interfaces[0],
                             self.on_call, None, None)
        conn.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                              Gio.DBusSignalFlags.NONE, self.on_signal)

    def on_name(self, conn, name):
        open(self.ready_path, "w").close()


def main():
    recorder = Recorder(sys.argv[1], sys.argv[2])
    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                     Gio.BusNameOwnerFlags.NONE, recorder.on_bus, recorder.on_name,
                     lambda *a: sys.exit("recorder: cannot own org.freedesktop.Notifications"))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
