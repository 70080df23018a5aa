"""The window's catalogs against each other and against the client: every
key the client names is in English, every English key is used and is in each
other catalog, in English's order and with its placeholders, and no text of
the page is left outside the catalogs."""

import html.parser
import json
import pathlib
import re

import pytest

CLIENT = pathlib.Path(__file__).resolve().parents[2] / "client"
LOCALES = CLIENT / "locales"
ENTRY = re.compile(r'^\s*"([^"\\]+)":\s*("(?:[^"\\]|\\.)*"),\s*$')
CALL = re.compile(r'(?<![\w.$])(tn?)\(\s*("([^"\\]+)")?')
ATTRIBUTE_KEY = re.compile(r'\bdata-i18n(?:-[a-z-]+)?="([^"]+)"')
PLACEHOLDER = re.compile(r"\{(\w+)\}")
# Names of protocols and an example host, the same in every language.
UNTRANSLATED = {"Zenno", "TLS", "STARTTLS", "imap.example.org", "smtp.example.org"}


def parse_catalog(path):
    """The catalog's entries in order. A catalog is flat, one entry a line,
    so that a translator's diff and a merge show one string at a time."""
    lines = path.read_text(encoding="utf-8").splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("export const "))
    assert lines[start].endswith(" = {") and lines[-1] == "};", path.name
    entries = []
    for number, line in enumerate(lines[start + 1:-1], start + 2):
        if not line.strip() or line.strip().startswith("//"):
            continue
        match = ENTRY.match(line)
        assert match, "%s:%d is not one entry: %r" % (path.name, number, line)
        entries.append((match.group(1), json.loads(match.group(2))))
    keys = [key for key, _ in entries]
    assert len(keys) == len(set(keys)), "%s names a key twice" % path.name
    return entries


def client_sources():
    """The client's modules and pages, but for the lookup itself."""
    return [path for path in sorted(CLIENT.glob("*.js")) + sorted(CLIENT.glob("*.html"))
            if path.name != "i18n.js"]


def used_keys():
    """The keys the client names: t("key"), tn("key", n) (whose forms are
    "key.one", "key.other", ...) and the page's data-i18n attributes."""
    plain, counted, unnamed = set(), set(), []
    for path in client_sources():
        text = path.read_text(encoding="utf-8")
        for match in CALL.finditer(text):
            if match.group(3) is None:
                unnamed.append("%s: %s" % (path.name, text[match.start():match.start() + 40]))
            elif match.group(1) == "tn":
                counted.add(match.group(3))
            else:
                plain.add(match.group(3))
        plain.update(ATTRIBUTE_KEY.findall(text))
    return plain, counted, unnamed


ENGLISH = dict(parse_catalog(LOCALES / "en.js"))
OTHERS = sorted(path for path in LOCALES.glob("*.js") if path.name != "en.js")


def test_every_key_the_client_names_is_in_english_and_every_english_key_is_used():
    plain, counted, unnamed = used_keys()
    # A key made at run time could be missing from every catalog unseen.
    assert unnamed == []
    missing = sorted(key for key in plain if key not in ENGLISH)
    missing += sorted(key + ".other" for key in counted if key + ".other" not in ENGLISH)
    assert missing == []
    unused = sorted(key for key in ENGLISH
                    if key not in plain and key.rpartition(".")[0] not in counted)
    assert unused == []


@pytest.mark.parametrize("path", OTHERS, ids=lambda path: path.stem)
def test_each_language_has_every_english_key_in_its_order_with_its_placeholders(path):
    entries = parse_catalog(path)
    assert path.read_text(encoding="utf-8").count("export const %s = {" % path.stem) == 1
    keys = [key for key, _ in entries]
    english = list(ENGLISH)
    assert sorted(set(english) - set(keys)) == [], "missing in %s" % path.name
    # A language may need more plural forms than English ("few", "many").
    extra = [key for key in keys if key not in ENGLISH]
    assert [key for key in extra if key.rpartition(".")[0] + ".other" not in ENGLISH] == []
    assert [key for key in keys if key in ENGLISH] == english, "not in en.js's order"
    for key, text in entries:
        source = ENGLISH.get(key, ENGLISH.get(key.rpartition(".")[0] + ".other"))
        assert set(PLACEHOLDER.findall(text)) == set(PLACEHOLDER.findall(source)), key
        assert text.strip(), key


class PageText(html.parser.HTMLParser):
    """The page's words a user reads that no data-i18n attribute names."""

    ATTRIBUTES = ("placeholder", "title", "aria-label")

    def __init__(self):
        super().__init__()
        self.open = []
        self.loose = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in self.ATTRIBUTES:
            if attrs.get(name) and "data-i18n-" + name not in attrs \
                    and attrs[name] not in UNTRANSLATED:
                self.loose.append("%s %s=%r" % (tag, name, attrs[name]))
        if tag not in ("meta", "link", "input", "br", "img"):
            self.open.append((tag, "data-i18n" in attrs))

    def handle_endtag(self, tag):
        while self.open and self.open.pop()[0] != tag:
            pass

    def handle_data(self, data):
        text = data.strip()
        inside = [tag for tag, _ in self.open]
        if not text or text in UNTRANSLATED or "script" in inside or "style" in inside:
            return
        if not (self.open and self.open[-1][1]):
            self.loose.append(text)


def test_the_page_has_no_text_outside_the_catalogs():
    for path in sorted(CLIENT.glob("*.html")):
        page = PageText()
        page.feed(path.read_text(encoding="utf-8"))
        assert page.loose == [], path.name
