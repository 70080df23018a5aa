"""When the Core tries a server again: the backoff's waits, and the settings
that bound them."""

import json

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore.backoff import Backoff
from zennocore.errors import RequestError
from zennocore.sync_settings import sync_settings


@pytest.mark.parametrize("draw, expected", [
    (0.0, [1, 2, 4, 8, 16, 32, 60, 60]),  # no jitter: the steps themselves
    (1.0, [0.75, 1.5, 3, 6, 12, 24, 45, 45]),  # the most jitter takes a quarter off
])
def test_waits_double_up_to_the_cap_and_start_over_after_a_reset(draw, expected):
    backoff = Backoff(60, rand=lambda: draw)
    assert [backoff.next() for _ in expected] == expected
    backoff.reset()
    assert backoff.next() == expected[0]


def test_a_cap_below_the_first_step_waits_the_first_step():
    assert Backoff(0.1, rand=lambda: 0.0).next() == 1


@pytest.mark.parametrize("stored, error", [
    ({"backoff_cap": 0}, "backoff_cap must be a positive number"),
    ({"status_interval": "5"}, "status_interval must be a positive number"),
    ({"kept_limit": True}, "kept_limit must be a positive number"),
    ({"notify_folders": "Work"}, "notify_folders must be a list of folder names"),
])
def test_settings_out_of_range_are_refused(tmp_path, stored, error):
    (tmp_path / "settings").mkdir()
    (tmp_path / "settings" / "core.json").write_text(json.dumps(stored))
    with pytest.raises(RequestError, match=error):
        sync_settings(str(tmp_path))


def test_settings_take_their_defaults_and_what_the_file_sets(tmp_path):
    assert sync_settings(None)["backoff_cap"] == 60
    (tmp_path / "settings").mkdir()
    (tmp_path / "settings" / "core.json").write_text(json.dumps(
        {"backoff_cap": 2, "notify_folders": ["Work"], "part_limit": 5}))
    settings = sync_settings(str(tmp_path))
    assert (settings["backoff_cap"], settings["notify_folders"], settings["kept_limit"]) == (
        2, ["Work"], 2 << 30)
