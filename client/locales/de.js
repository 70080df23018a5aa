// German.
export const de = {
  "reader.loading": "Wird geladen\u2026",
  // Staying in sync: the connection state beside the status line.
  "connection.try_now": "Jetzt versuchen",
  "connection.connecting": "Offline, neuer Versuch in {seconds} s",
  "connection.offline": "Nicht verbunden: {error}.",
  "connection.last_sync": "Zuletzt abgeglichen um {time}.",
  "connection.sync_failed": "Abgleich fehlgeschlagen: {error}",
  "connection.needs_server": "Nicht auf diesem Rechner: \u00f6ffnet sich, sobald der Server wieder da ist.",
};
