"""The window on a German desktop (LANGUAGE=de, the C library's locale
left at C.UTF-8 as on a machine without German locales): its words, the
list's dates by how old the mail is, the reading pane's labels, full date
and sizes, all in German; and English for a language without a catalog."""

import datetime
import email.utils
import re

import pytest

import mailgen
from dovecot import Dovecot
from window_session import Window, write_config

NOW = datetime.datetime.now(datetime.timezone.utc)
OLD = datetime.datetime(2025, 12, 6, 20, 11, tzinfo=datetime.timezone.utc)


def mail(subject, when, files=()):
    return ("INBOX", mailgen.mixed_mail(subject, "Hallo.\n", list(files),
                                        date=email.utils.format_datetime(when)),
            "S", int(when.timestamp()))


def messages():
    """Today's mail (a minute ago, or at midnight in the day's first minute),
    one of this year when today is not New Year's Day, and one of an earlier
    year with a 1.5 KiB attachment; newest first, as the list shows them."""
    midnight = NOW.replace(hour=0, minute=0, second=0, microsecond=0)
    today = max(NOW - datetime.timedelta(minutes=1), midnight)
    shown = [(mail("Heute", today), today.strftime("%H:%M"))]
    if NOW.timetuple().tm_yday > 1:
        new_year = NOW.replace(month=1, day=1, hour=0, minute=30, second=0, microsecond=0)
        shown.append((mail("Neujahr", new_year), "1. Jan."))
    shown.append((mail("Nikolaus", OLD, [("liste.txt", b"x" * 1536)]), "06.12.2025"))
    return shown


@pytest.fixture(scope="module")
def server():
    with Dovecot() as dovecot:
        dovecot.fill([message for message, _ in messages()])
        dovecot.start()
        yield dovecot


def start(root, display, server, language):
    run = Window(root, display, extra_env={"LANGUAGE": language, "TZ": "UTC"})
    write_config(run.plugin, server.account(name="test"), server.password)
    return run.start()


def test_the_german_window(tmp_path, display, server):
    expected = messages()
    run = start(tmp_path, display, server, "de")
    try:
        assert run.wait("main", timeout=60)["lang"] == "de"
        run.wait("synced", timeout=60)
        rows = run.wait("rows", lambda d: d["total"] == len(expected))
        assert rows["status"] == "%d Nachrichten" % len(expected)
        assert rows["shownDates"][:len(expected)] == [date for _, date in expected]
        assert "Posteingang" in run.wait("unread")["folders"]

        run.key(*["j"] * len(expected), "Return")
        shown = run.wait("opened", lambda d: d["subject"] == "Nikolaus")
        assert shown["labels"] == ["Von", "An", "Kopie", "Datum"]
        assert shown["date"] == "Samstag, 6. Dezember 2025 um 20:11"
        assert [a["name"] for a in shown["attachments"]] == ["liste.txt"]
        assert re.fullmatch(r"1,[4-6][ \u00a0]kB", shown["attachments"][0]["size"]), shown
        run.screenshot("german-message-light")
    finally:
        run.close()


def test_a_language_without_a_catalog_gets_english(tmp_path, display, server):
    run = start(tmp_path, display, server, "fi")
    try:
        assert run.wait("main", timeout=60)["lang"] == "en"
        rows = run.wait("rows", lambda d: d["total"] == len(messages()))
        assert rows["status"] == "%d messages" % len(messages())
        assert rows["shownDates"][-1] == "Dec 6, 2025"
        assert "Inbox" in run.wait("unread")["folders"]
    finally:
        run.close()


def test_formats_and_language_choice_at_their_edges(tmp_path, display):
    """Format and the language choice on a German desktop, case by case: the
    day's first and last minute, the turn of the year, text that is no date,
    sizes at each unit's edge; the first of the user's languages with a
    catalog, else English."""
    page = """<!DOCTYPE html><title>Zenno</title><script type="module">
import { Format } from "zenno:///file/client/format.js";
import { pickLanguage, tn } from "zenno:///file/client/i18n.js";
function at(days, hours, minutes) {
  var when = new Date();
  when.setDate(when.getDate() + days);
  when.setHours(hours, minutes, 0, 0);
  return when.toISOString();
}
var yearAgo = new Date();
yearAgo.setFullYear(yearAgo.getFullYear() - 1, 11, 31);
yearAgo.setHours(23, 59, 0, 0);
console.log("window: formats " + JSON.stringify({
  dates: [at(0, 0, 0), at(0, 23, 59), yearAgo.toISOString(), "gestern\\u202e", ""].map(Format.date),
  sizes: [0, 1023, 1024, 10137, 10240, 1048575, 1048576, 5 * 1073741824, null].map(Format.size),
  counts: [0, 1, 2, 1234].map(function (n) { return tn("list.count", n); }),
  picks: [["de-AT", "en"], ["fr-FR", "de"], ["C"], [], ["EN-gb"]].map(function (tags) {
    return pickLanguage(tags); })}));
zenno_cef.shutdown();
</script>"""
    run = Window(tmp_path, display, url="zenno:///file/client/formats-test.html",
                 extra_env={"LANGUAGE": "de", "TZ": "Europe/Berlin"})
    (run.plugin / "client" / "formats-test.html").write_text(page)
    try:
        run.start()
        shown = run.wait("formats")
    finally:
        run.close()
    assert shown["dates"][:2] == ["00:00", "23:59"]
    assert shown["dates"][2] == "31.12.%d" % (NOW.year - 1)
    assert shown["dates"][3:] == ["gestern", ""]
    assert [size.replace("\u00a0", " ") for size in shown["sizes"]] == [
        "0 Byte", "1.023 Byte", "1 kB", "9,9 kB", "10 kB", "1 MB", "1 MB", "5 GB", ""]
    assert shown["counts"] == ["0 Nachrichten", "1 Nachricht", "2 Nachrichten",
                               "1.234 Nachrichten"]
    assert shown["picks"] == [{"language": "de", "locale": "de-AT"},
                              {"language": "de", "locale": "de"},
                              {"language": "en", "locale": "en"},
                              {"language": "en", "locale": "en"},
                              {"language": "en", "locale": "EN-gb"}]
