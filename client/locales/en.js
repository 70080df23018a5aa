// English, the catalog every other language falls back to. Keys name where a
// string is used ("reader.loading"); values may hold "{name}" placeholders.
export const en = {
  "reader.loading": "Loading\u2026",
};
