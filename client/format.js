// Dates, sizes and the text of mail as the list and the reading pane show them.
import { locale } from "./i18n.js";

export const Format = (function () {
  var cache = {};
  var cached = 0;

  // A mail's text is shown as written but for what could disguise it or show
  // as boxes: embedding and override controls go (an override turns
  // "Bank\u202Emoc.elpmaxe@ecivres" into what reads as an address); the
  // marks stay, right-to-left text needs them; tabs and line breaks are
  // spaces and every other C0 or C1 control U+FFFD. Each value is also put in
  // an isolate of its own by the caller, so that none runs into the next.
  var UNSHOWN = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]/;
  var BREAKS = /\r\n|[\t\n\r\u2028\u2029]/g;
  var CONTROLS = /[\u0000-\u001f\u007f-\u009f]/g;
  var EMBEDDINGS = /[\u202a-\u202e\u2066-\u2069]/g;
  var MARKS = /[\u200e\u200f\u061c]/g;

  function shownText(value) {
    value = value === null || value === undefined ? "" : String(value);
    if (!UNSHOWN.test(value)) return value;
    return value.replace(BREAKS, " ").replace(CONTROLS, "\ufffd").replace(EMBEDDINGS, "");
  }

  // A file name shows as the Core writes it to disk: without bidi marks
  // either, so that its real extension is where it is read.
  function fileName(value) {
    return shownText(value).replace(MARKS, "");
  }

  // One formatter of each kind, made once: making one costs far more than
  // formatting with it. All in the user's locale and time zone.
  var clock = new Intl.DateTimeFormat(locale, { timeStyle: "short" });
  var dayMonth = new Intl.DateTimeFormat(locale, { day: "numeric", month: "short" });
  var day = new Intl.DateTimeFormat(locale, { dateStyle: "medium" });
  var whole = new Intl.DateTimeFormat(locale, { dateStyle: "full", timeStyle: "short" });
  var units = {};
  // "767 bytes" in words ("767 byte" is what the short form writes), the
  // larger units short ("12 kB").
  ["byte", "kilobyte", "megabyte", "gigabyte"].forEach(function (unit) {
    units[unit] = new Intl.NumberFormat(locale, {
      style: "unit", unit: unit, unitDisplay: unit === "byte" ? "long" : "short",
      maximumFractionDigits: 1 });
  });

  // The list's dates depend on the day they are shown: the cache holds
  // today's, and starts again at midnight.
  var today = 0, tomorrow = 0, thisYear = 0;
  function newDay(now) {
    var midnight = new Date(now);
    midnight.setHours(0, 0, 0, 0);
    today = midnight.getTime();
    thisYear = midnight.getFullYear();
    midnight.setDate(midnight.getDate() + 1);
    tomorrow = midnight.getTime();
    cache = {};
    cached = 0;
  }

  // Today's mail by its time, this year's by day and month, older by date.
  function date(text) {
    if (!text) return "";
    var now = Date.now();
    if (now >= tomorrow || now < today) newDay(now);
    var hit = cache[text];
    if (hit !== undefined) return hit;
    var when = new Date(text);
    var time = when.getTime();
    var out;
    if (isNaN(time)) out = shownText(text);
    else if (time >= today && time < tomorrow) out = clock.format(when);
    else if (when.getFullYear() === thisYear) out = dayMonth.format(when);
    else out = day.format(when);
    if (++cached > 5000) { cache = {}; cached = 0; }
    cache[text] = out;
    return out;
  }

  function full(text) {
    var when = new Date(text);
    return isNaN(when.getTime()) ? shownText(text) : whole.format(when);
  }

  // Sizes in units of 1024, a decimal below 10. The unit is chosen after
  // rounding, so that 1,048,575 bytes are "1 MB", not "1,024 kB".
  var LARGER = ["kilobyte", "megabyte", "gigabyte"];
  function rounded(value) {
    return value < 10 ? Math.round(value * 10) / 10 : Math.round(value);
  }
  function size(bytes) {
    if (bytes === null || bytes === undefined) return "";
    if (bytes < 1024) return units.byte.format(bytes);
    var value = bytes / 1024;
    var step = 0;
    while (step < LARGER.length - 1 && rounded(value) >= 1024) {
      value /= 1024;
      ++step;
    }
    return units[LARGER[step]].format(rounded(value));
  }

  // The server gives a part's size as stored: Base64 takes 4 characters for
  // every 3 bytes, plus a line end every 76.
  function decodedSize(part) {
    if (String(part.encoding).toLowerCase() !== "base64") return part.size;
    return Math.round(part.size * 3 / 4 * 76 / 78);
  }

  return { date: date, full: full, size: size, decodedSize: decodedSize, text: shownText,
           fileName: fileName };
})();
