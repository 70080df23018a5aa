"""The Core's limits of this installation, from settings/core.json in the
plug-in directory (a folder no page is served from). Each is a whole number
of bytes; a setting that is missing takes its default."""

import json
import os

from .errors import RequestError

CORE_SETTINGS = ("settings", "core.json")
MiB = 1 << 20
DEFAULTS = {
    # a literal in a server's response: header blocks, structures, small parts
    "literal_limit": 32 * MiB,
    # one whole response as the server sent it, literals and all
    "response_limit": 64 * MiB,
    # a body part shown in the window; a larger one is offered for saving
    "part_limit": 16 * MiB,
}


def stored_settings(plugin_dir):
    """What the file holds: {} without a plug-in directory or file."""
    if not plugin_dir:
        return {}
    name = "/".join(CORE_SETTINGS)
    try:
        with open(os.path.join(plugin_dir, *CORE_SETTINGS), encoding="utf-8") as source:
            stored = json.load(source)
    except FileNotFoundError:
        return {}
    except (OSError, ValueError) as error:
        raise RequestError("%s cannot be read: %s" % (name, error))
    if not isinstance(stored, dict):
        raise RequestError("%s holds no settings" % name)
    return stored


def core_settings(plugin_dir):
    """The limits: the defaults, with what the file sets over them."""
    settings = dict(DEFAULTS)
    stored = stored_settings(plugin_dir)
    name = "/".join(CORE_SETTINGS)
    for key in DEFAULTS:
        value = stored.get(key)
        if value is None:
            continue
        if type(value) is not int or value <= 0:
            raise RequestError("%s: %s must be a positive whole number of bytes" % (name, key))
        settings[key] = value
    return settings
