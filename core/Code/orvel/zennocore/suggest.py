"""Address suggestions as the user types a recipient: the addresses the user
wrote to, ranked by how often and then how lately, and after them the
senders of stored mail. A prefix matches the start of the address or of a
word of the name, case aside."""

import time

from .errors import RequestError

# A write a month ago counts half as much as one today.
_HALF_LIFE = 30 * 86400.0


def _matches(prefix, name, address):
    if address.lower().startswith(prefix):
        return True
    return any(word.startswith(prefix) for word in (name or "").lower().split())


class Suggestions:
    def __init__(self, store, mail):
        self._store = store
        self._mail = mail

    def address_suggest(self, args):
        prefix = args["prefix"].strip().lower()
        limit = args["limit"]
        if limit <= 0:
            raise RequestError("limit must be positive")
        if not prefix:
            return []
        account = self._mail._account(args, "account")["name"]
        cursor = self._store().connection.cursor()
        like = prefix.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_")
        now = time.time()
        written = []
        for address, name, times, last in cursor.execute(
                "SELECT address, name, times, last FROM written_to WHERE account = ? AND "
                "(address LIKE ? ESCAPE '\\' OR lower(name) LIKE ? ESCAPE '\\')",
                (account, like + "%", "%" + like + "%")):
            if _matches(prefix, name, address):
                score = times * 0.5 ** (max(0.0, now - last) / _HALF_LIFE)
                written.append((score, last, name or "", address))
        written.sort(key=lambda item: (-item[0], -item[1]))
        found = [{"name": name, "address": address} for _, _, name, address in written]
        seen = {item["address"] for item in found}
        if len(found) < limit:
            for name, address in cursor.execute(
                    "SELECT from_name, lower(from_addr) FROM messages WHERE account = ? AND "
                    "(from_addr LIKE ? ESCAPE '\\' OR lower(from_name) LIKE ? ESCAPE '\\') "
                    "GROUP BY lower(from_addr) ORDER BY COUNT(*) DESC, MAX(sent_at) DESC",
                    (account, like + "%", "%" + like + "%")):
                if address and address not in seen and _matches(prefix, name, address):
                    seen.add(address)
                    found.append({"name": name or "", "address": address})
                    if len(found) >= limit:
                        break
        return found[:limit]
