// German. Keys missing here fall back to English (en.js).
export const de = {
  "reader.loading": "Wird geladen\u2026",
  // The mail's own view
  "mailview.heavy": "Diese Nachricht ist sehr gro\u00df und kann lange zum Anzeigen brauchen.",
  "mailview.tooHeavy": "Diese Nachricht war zu schwer zum Anzeigen.",
  "mailview.crashed": "Die Ansicht dieser Nachricht ist abgest\u00fcrzt.",
  "mailview.showAnyway": "Trotzdem anzeigen",
  "mailview.showText": "Als reinen Text anzeigen",
};
