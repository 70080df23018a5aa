"""The words of a search over sender and subject, as a query of the store's
FTS5 index (unicode61 tokens, diacritics removed, each word a prefix), and
the same matching in Python for a store whose index is not filled yet."""

import json
import re
import unicodedata

_QUERY_WORDS = re.compile(r"\w+")
# unicode61's token characters: letters and numbers; anything else separates.
_TOKENS = re.compile(r"[^\W_]+")


def tokens(text):
    """The index's tokens of a text: lower case, without diacritics."""
    decomposed = unicodedata.normalize("NFD", text.lower())
    bare = "".join(c for c in decomposed if unicodedata.category(c) != "Mn")
    return _TOKENS.findall(unicodedata.normalize("NFC", bare))


def _phrase_at(have, phrase):
    """Whether the tokens `have` hold the phrase in a row, its last token as a prefix."""
    last = len(phrase) - 1
    for start in range(len(have) - last):
        if have[start:start + last] == phrase[:last] and have[start + last].startswith(phrase[last]):
            return True
    return False


class SearchWords:
    """The row-by-row matching as an SQL function of one connection."""

    function = "zenno_search_match"

    def __init__(self, connection):
        self._patterns = {}
        connection.createscalarfunction(self.function, self._match, 3, deterministic=True)

    @staticmethod
    def words(query):
        """The user's words; only word characters reach a query, so no text
        can change its syntax."""
        return _QUERY_WORDS.findall(query)

    @staticmethod
    def fts_query(words):
        """Each word a quoted prefix, all required."""
        return " ".join('"%s"*' % word for word in words)

    @staticmethod
    def pattern(words):
        """The words as the SQL function takes them: their tokens, as JSON."""
        return json.dumps([tokens(word) for word in words])

    def _match(self, pattern, sender, subject):
        phrases = self._patterns.get(pattern)
        if phrases is None:
            if len(self._patterns) > 64:
                self._patterns.clear()
            phrases = self._patterns[pattern] = json.loads(pattern)
        columns = (tokens(sender or ""), tokens(subject or ""))
        # A word without tokens (only "_") matches nothing, as in the index.
        return all(phrase and any(_phrase_at(have, phrase) for have in columns)
                   for phrase in phrases)
