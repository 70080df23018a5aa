"""zenno: pages and their scripts served from the plug-in directory's served
folders (and nothing else of it): zenno-shell with the real helper."""

import pytest


def ran_until_timeout(result):
    # 3: the page ran until the shell's timeout; anything else is a failure.
    assert result.returncode == 3, (result.returncode, result.stdout, result.stderr)
    return result


def test_page_and_its_scripts_come_from_the_clients_folder(desktop):
    desktop.write("client/app/page.html", """<!DOCTYPE html>
<script>console.log("inline " + location.href);</script>
<script src="lib/first.js"></script>
<script src="zenno:///file/client/app/my%20lib.js"></script>
<script src="zenno:///file/client/app/%2e%2e/secret.js"></script>
<script src="zenno:///file/client/app/missing.js"></script>
<script>console.log("last");</script>
""")
    desktop.write("client/app/lib/first.js", 'console.log("first");')
    desktop.write("client/app/my lib.js", 'console.log("encoded name");')
    desktop.write("client/secret.js", 'console.log("outside the page folder");')
    result = ran_until_timeout(desktop.run("zenno:///file/client/app/page.html"))
    # WebKit resolves the dot segments before asking for the URL: the
    # request is for zenno:///file/client/secret.js, a file of the client.
    assert result.stdout.splitlines() == [
        "inline zenno:///file/client/app/page.html", "first", "encoded name",
        "outside the page folder", "last"]
    assert "zenno:///file/client/app/missing.js" in result.stderr


def test_a_page_gets_nothing_of_the_store_logs_settings_or_attachments(desktop):
    """A script stored in a mail (its subject in the store's journal, an
    attachment) never runs, as a script or as a page, whatever type the URL
    asks for. Each file runs both as a script and as a document."""
    stored = '/*<script>console.log("ran " + location.href);</script>*/ console.log("ran as script");'
    for name in ("mail.db", "mail.db-wal", "zenno-browser.log", "attachments/1/x.html",
                 "client/data/config.js"):
        desktop.write(name, stored)
    desktop.write("client/page.html", """<!DOCTYPE html>
<script src="zenno:text/javascript,///file/mail.db-wal"></script>
<script src="zenno:///file/mail.db"></script>
<script src="zenno:///file/zenno-browser.log"></script>
<script src="zenno:///file/client/data/config.js"></script>
<iframe src="zenno:text/html,///file/mail.db-wal"></iframe>
<iframe src="zenno:text/html,///file/attachments/1/x.html"></iframe>
<iframe src="zenno:///file/attachments/1/x.html"></iframe>
<script>setTimeout(function () { console.log("page done"); }, 600);</script>
""")
    # The shell's timeout leaves the page's 600 ms wait room on a loaded machine.
    result = ran_until_timeout(desktop.run("zenno:///file/client/page.html", timeout=6))
    assert result.stdout.splitlines() == ["page done"]
    for url in ("zenno:text/html,///file/mail.db-wal", "zenno:///file/attachments/1/x.html"):
        result = desktop.run(url)
        assert (result.returncode, result.stdout) == (2, ""), (url, result.stderr)


@pytest.mark.parametrize("url", [
    "zenno:///file/../Plugin/client/index.html",
    "zenno:///file/%2e%2e/Plugin/client/index.html",
    "zenno:///files/client/index.html",
    "zenno:///file/client/index.html%00.png",
    "zenno:///file/client/",
    "zenno:///file/index.html",
])
def test_refused_url_fails_the_load(desktop, url):
    desktop.write("client/index.html", '<script>console.log("served");</script>')
    desktop.write("index.html", '<script>console.log("served");</script>')
    result = desktop.run(url)
    assert result.returncode == 2, (result.stdout, result.stderr)
    assert result.stdout == ""
    assert f"cannot load {url}" in result.stderr
