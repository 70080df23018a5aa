"""Fixtures that run the assembled reference Core in this process
(core_connection: the test plays the helper)."""

import pytest

from core_connection import CORE_DIR, Connection  # noqa: F401


@pytest.fixture
def connection(tmp_path):
    conn = Connection(tmp_path)
    yield conn
    if conn.thread.is_alive():
        conn.disconnect()
