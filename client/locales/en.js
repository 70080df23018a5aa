// English, the catalog every other language falls back to. Keys name where a
// string is used ("reader.loading"); values may hold "{name}" placeholders.
export const en = {
  "reader.loading": "Loading\u2026",
  // The mail's own view
  "mailview.heavy": "This message is very large and may take long to show.",
  "mailview.tooHeavy": "This message was too heavy to show.",
  "mailview.crashed": "The view of this message crashed.",
  "mailview.showAnyway": "Show anyway",
  "mailview.showText": "Show as plain text",
};
