"""How the Core keeps in touch with the servers, from settings/core.json in
the plug-in directory beside its limits (core_settings): each setting that
is missing takes its default."""

from . import core_settings
from .errors import RequestError

GiB = 1 << 30
DEFAULTS = {
    # seconds: the longest wait between tries at a server that is down
    "backoff_cap": 60,
    # seconds between two STATUS rounds of the folders a watch follows
    # without NOTIFY
    "status_interval": 180,
    # bytes of message bodies kept for reading without the server
    "kept_limit": 2 * GiB,
    # days back from now of the messages whose text is fetched ahead
    "prefetch_days": 30,
}
# Folders besides INBOX whose new mail is announced (server names).
NOTIFY_FOLDERS = "notify_folders"


def sync_settings(plugin_dir):
    stored = core_settings.stored_settings(plugin_dir)
    settings = dict(DEFAULTS, notify_folders=[])
    for key in DEFAULTS:
        value = stored.get(key)
        if value is None:
            continue
        if isinstance(value, bool) or not isinstance(value, (int, float)) or value <= 0:
            raise RequestError("%s: %s must be a positive number" % (
                "/".join(core_settings.CORE_SETTINGS), key))
        settings[key] = value
    folders = stored.get(NOTIFY_FOLDERS)
    if folders is not None:
        if not isinstance(folders, list) or not all(isinstance(f, str) for f in folders):
            raise RequestError("%s: %s must be a list of folder names" % (
                "/".join(core_settings.CORE_SETTINGS), NOTIFY_FOLDERS))
        settings[NOTIFY_FOLDERS] = folders
    return settings
