// English, the catalog every other language falls back to. Keys name where a
// string is used ("reader.loading"); values may hold "{name}" placeholders.
export const en = {
  "reader.loading": "Loading\u2026",
  // Staying in sync: the connection state beside the status line.
  "connection.try_now": "Try now",
  "connection.connecting": "Offline, retrying in {seconds} s",
  "connection.offline": "Not connected: {error}.",
  "connection.last_sync": "Last synced at {time}.",
  "connection.sync_failed": "Sync failed: {error}",
  "connection.needs_server": "Not kept on this computer: it opens once the server is back.",
};
