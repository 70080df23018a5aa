// The compose view that mailto links from the desktop open, the address
// and any subject and body filled in. Sending is not part of this version,
// and the view says so.
export const Compose = (function () {
  var $ = function (id) { return document.getElementById(id); };

  function fields(url) {
    var address = url.replace(/^mailto:/i, "");
    var query = "";
    var at = address.indexOf("?");
    if (at >= 0) { query = address.slice(at + 1); address = address.slice(0, at); }
    var out = { to: decodeURIComponent(address), subject: "", body: "" };
    query.split("&").forEach(function (pair) {
      var eq = pair.indexOf("=");
      var key = (eq >= 0 ? pair.slice(0, eq) : pair).toLowerCase();
      if (key === "subject" || key === "body") {
        try { out[key] = decodeURIComponent(pair.slice(eq + 1).replace(/\+/g, " ")); }
        catch (e) { out[key] = pair.slice(eq + 1); }
      }
    });
    return out;
  }

  function show(url) {
    var form = $("compose");
    var filled = fields(url);
    form.elements.to.value = filled.to;
    form.elements.subject.value = filled.subject;
    form.elements.body.value = filled.body;
    $("reader-empty").hidden = true;
    $("reader-message").hidden = true;
    form.hidden = false;
    return filled;
  }

  $("compose-close").addEventListener("click", function () {
    $("compose").hidden = true;
    $("reader-empty").hidden = false;
  });

  return { show: show };
})();
