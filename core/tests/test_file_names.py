"""File names from mail as the Core writes them to disk."""

import pytest

from conftest import CORE_DIR  # noqa: F401  (puts the Core on sys.path)
from zennocore.client_ops import safe_file_name

BIDI = "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u061c"
EMOJI = "\U0001f600"  # four bytes of UTF-8


def short(value):
    """A test id: the start of the value, escaped."""
    text = ascii(value)
    return text if len(text) <= 30 else "%s...(%d)" % (text[:24], len(value))


@pytest.mark.parametrize("name, expected", [
    ("report.pdf", "report.pdf"),
    # bidi controls and marks go, so the real extension shows
    ("invoice\u202efdp.desktop", "invoicefdp.desktop"),
    ("a" + BIDI + "b.pdf", "ab.pdf"),
    ("\u2067\u0645\u0644\u0641\u2069.txt", "\u0645\u0644\u0641.txt"),
    # one component, nothing that climbs out of the folder
    ("../../.profile", "_.._.profile"),
    ("C:\\Users\\x.exe", "C:_Users_x.exe"),
    ("a\x00b\x1f\x7f\x85c.txt", "a_b___c.txt"),
    # not hidden, and never empty
    (".bashrc", "bashrc"),
    ("..", "attachment-2"),
    ("  . \u202e ", "attachment-2"),
    ("", "attachment-2"),
    (None, "attachment-2"),
    ("  notes.txt  ", "notes.txt"),
    # cut to 255 bytes of UTF-8 at a character's end, the extension kept
    ("a" * 300 + ".pdf", "a" * 251 + ".pdf"),
    (EMOJI * 150 + ".pdf", EMOJI * 62 + ".pdf"),
    (EMOJI * 150, EMOJI * 63),
    ("\u00e9" * 300 + ".txt", "\u00e9" * 125 + ".txt"),
    # an ending too long to be an extension is cut like the rest
    ("a" * 300 + "." + "x" * 20, "a" * 255),
    ("a" * 255, "a" * 255),
], ids=short)
def test_safe_file_name(name, expected):
    assert safe_file_name(name, "attachment-2") == expected
    assert len(expected.encode("utf-8")) <= 255


def test_a_name_cut_to_a_smaller_limit_keeps_whole_characters():
    name = safe_file_name(EMOJI * 10 + ".txt", "x", limit=15)
    assert name == EMOJI * 2 + ".txt"


def test_parts_named_alike_get_names_of_their_own():
    from zennocore.filenames import part_names
    parts = [{"part": "2", "filename": "a.pdf"}, {"part": "3", "filename": "a\u202e.pdf"},
             {"part": "4", "filename": "a (2).pdf"}, {"part": "5", "filename": ""},
             {"part": "6", "filename": "attachment-5"},
             {"part": "7", "filename": EMOJI * 100 + ".pdf"},
             {"part": "8", "filename": EMOJI * 90 + ".pdf"}]
    names = part_names(parts)
    assert names == {"2": "a.pdf", "3": "a (2).pdf", "4": "a (2) (2).pdf", "5": "attachment-5",
                     "6": "attachment-5 (2)", "7": EMOJI * 62 + ".pdf",
                     "8": EMOJI * 61 + " (2).pdf"}
