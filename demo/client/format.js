// Dates and sizes as the list and the reading pane show them.
var Format = (function () {
  var months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                "Dec"];
  var cache = {};
  var cached = 0;

  function pad(n) { return n < 10 ? "0" + n : "" + n; }

  // Today's mail by its time, this year's by day and month, older by date.
  function date(text) {
    if (!text) return "";
    var hit = cache[text];
    if (hit !== undefined) return hit;
    var when = new Date(text);
    var out;
    if (isNaN(when.getTime())) {
      out = text;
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
    return isNaN(when.getTime()) ? (text || "") : when.toLocaleString();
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

  return { date: date, full: full, size: size, decodedSize: decodedSize };
})();
