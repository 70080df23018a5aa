// Dates, sizes and the text of mail as the list and the reading pane show them.
export const Format = (function () {
  var months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                "Dec"];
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

  function pad(n) { return n < 10 ? "0" + n : "" + n; }

  // Today's mail by its time, this year's by day and month, older by date.
  function date(text) {
    if (!text) return "";
    var hit = cache[text];
    if (hit !== undefined) return hit;
    var when = new Date(text);
    var out;
    if (isNaN(when.getTime())) {
      out = shownText(text);
    } else {
      var now = new Date();
      if (when.toDateString() === now.toDateString())
        out = pad(when.getHours()) + ":" + pad(when.getMinutes());
      else if (when.getFullYear() === now.getFullYear())
        out = when.getDate() + " " + months[when.getMonth()];
      else
        out = when.getFullYear() + "-" + pad(when.getMonth() + 1) + "-" + pad(when.getDate());
    }
    if (++cached > 5000) { cache = {}; cached = 0; }
    cache[text] = out;
    return out;
  }

  function full(text) {
    var when = new Date(text);
    return isNaN(when.getTime()) ? shownText(text) : when.toLocaleString();
  }

  function size(bytes) {
    if (bytes === null || bytes === undefined) return "";
    if (bytes < 1024) return bytes + " B";
    if (bytes < 1024 * 1024) return Math.round(bytes / 1024) + " KB";
    return (bytes / 1048576).toFixed(1) + " MB";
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
