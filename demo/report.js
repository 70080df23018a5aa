// Console report helpers: a title, aligned key/value lines and small tables.
export const Report = {
  rule: function () { console.log(new Array(73).join("-")); },
  title: function (text) { console.log(""); console.log(text); Report.rule(); },
  line: function (key, value) {
    var pad = new Array(Math.max(1, 26 - key.length)).join(" ");
    console.log("  " + key + pad + value);
  },
  cut: function (text, width) {
    text = String(text === null || text === undefined ? "" : text);
    return text.length > width ? text.slice(0, width - 1) + "…" : text;
  },
  table: function (columns, rows) {
    var header = columns.map(function (c) { return Report.fit(c.title, c.width); }).join(" ");
    console.log("  " + header);
    rows.forEach(function (row) {
      console.log("  " + columns.map(function (c) {
        return Report.fit(Report.cut(row[c.key], c.width), c.width);
      }).join(" "));
    });
  },
  fit: function (text, width) {
    text = String(text);
    return text.length >= width ? text : text + new Array(width - text.length + 1).join(" ");
  },
  ms: function (start) { return (Date.now() - start) + " ms"; }
};
