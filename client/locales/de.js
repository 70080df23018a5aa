// German.
export const de = {
  "reader.loading": "Wird geladen\u2026",
  // Staying in sync: the connection state beside the status line.
  "connection.try_now": "Jetzt versuchen",
  "connection.connecting": "Offline \u2013 neuer Versuch in {seconds} s.",
  "connection.offline": "Nicht verbunden: {error}.",
  "connection.last_sync": "Zuletzt abgeglichen um {time}.",
  "connection.sync_failed": "Abgleich fehlgeschlagen: {error}",
};
