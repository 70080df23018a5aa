// How a mail body is shown. Mail is hostile input: HTML goes into a frame
// sandboxed with scripts, forms, popups and top navigation off, whose content
// security policy lets it use only the message's own inline parts (remote
// images and styles only when the user asks for them for that message); plain
// text only ever becomes text nodes. The message's images that its HTML names
// with cid: URLs come in as data: URLs the reader made of the parts; any
// other cid: stays as it is, which the policy blocks.
var MailView = (function () {
  var EXTERNAL = "zennoexternal=true";
  var DROPPED = "script, noscript, iframe, frame, frameset, object, embed, applet, base, " +
                "link, form, input, button, select, textarea, portal, template, meta";

  function policy(remote) {
    var web = remote ? " https: http:" : "";
    return "default-src 'none'; img-src data:" + web + "; style-src 'unsafe-inline'" + web +
           "; font-src data:" + web + "; media-src data:; form-action 'none'; " +
           "frame-src 'none'; child-src 'none'; script-src 'none'; connect-src 'none'";
  }

  // Links leave the client: each opens as a new window, which the client never
  // opens (the shell ignores every new window after the link rule has seen it),
  // and the mark makes the rule hand it to the default browser. A new window
  // is not a navigation of the frame, so the page's own policy, which keeps
  // every web page out of its frames, still holds. Any scheme the browser
  // should not be handed goes.
  function outboundHref(href) {
    var url = String(href || "").trim();
    if (!/^(https?:|mailto:)/i.test(url)) return null;
    if (url.indexOf(EXTERNAL) >= 0) return url;
    var hash = url.indexOf("#");
    var base = hash >= 0 ? url.slice(0, hash) : url;
    var rest = hash >= 0 ? url.slice(hash) : "";
    return base + (base.indexOf("?") >= 0 ? "&" : "?") + EXTERNAL + rest;
  }

  // url(cid:...) in CSS, quoted or not.
  var CSS_CID = /url\(\s*(['"]?)\s*cid:([^'")\s]+)\s*\1\s*\)/gi;

  // A Content-ID as a cid: URL writes it (RFC 2392: percent-encoded).
  function decodedCid(text) {
    try {
      return decodeURIComponent(text);
    } catch (e) {
      return text;
    }
  }

  function cidOf(url) {
    var match = /^\s*cid:([^\s'"()]+)\s*$/i.exec(url || "");
    return match ? decodedCid(match[1]) : null;
  }

  // Each cid: reference of an image (src, background, CSS url() in style
  // attributes and sheets) goes to `lookup`; a URL it answers replaces it.
  function eachInline(doc, lookup) {
    doc.querySelectorAll("[src], [background]").forEach(function (el) {
      ["src", "background"].forEach(function (name) {
        var cid = cidOf(el.getAttribute(name));
        var url = cid === null ? null : lookup(cid);
        if (url) el.setAttribute(name, url);
      });
    });
    doc.querySelectorAll("style, [style]").forEach(function (el) {
      var sheet = el.localName === "style";
      var css = sheet ? el.textContent : el.getAttribute("style");
      if (!css || !/cid:/i.test(css)) return;
      var out = css.replace(CSS_CID, function (whole, quote, name) {
        var url = lookup(decodedCid(name));
        return url ? 'url("' + url + '")' : whole;
      });
      if (sheet) el.textContent = out;
      else el.setAttribute("style", out);
    });
  }

  // The Content-IDs the mail's HTML shows, each once, in order.
  function inlineReferences(html) {
    var doc = new DOMParser().parseFromString(String(html), "text/html");
    doc.querySelectorAll(DROPPED).forEach(function (el) { el.remove(); });
    var found = [];
    eachInline(doc, function (cid) {
      if (found.indexOf(cid) < 0) found.push(cid);
      return null;
    });
    return found;
  }

  function hasRemote(doc) {
    var found = false;
    doc.querySelectorAll("[src], [background], [srcset], [poster]").forEach(function (el) {
      ["src", "background", "srcset", "poster"].forEach(function (name) {
        var value = el.getAttribute(name);
        if (value && /^\s*(https?:)?\/\//i.test(value)) found = true;
      });
    });
    doc.querySelectorAll("style, [style]").forEach(function (el) {
      var css = el.tagName === "STYLE" ? el.textContent : el.getAttribute("style");
      if (/url\(\s*['"]?\s*(https?:)?\/\//i.test(css || "")) found = true;
    });
    return found;
  }

  // The document for the frame: the mail parsed inertly (a parsed document
  // runs nothing and loads nothing), stripped of what could act, with the
  // policy first in its head. `images` maps Content-IDs to the data: URLs of
  // the message's own image parts.
  function frameDocument(html, remote, images) {
    var doc = new DOMParser().parseFromString(String(html), "text/html");
    doc.querySelectorAll(DROPPED).forEach(function (el) { el.remove(); });
    eachInline(doc, function (cid) {
      return images && Object.prototype.hasOwnProperty.call(images, cid) ? images[cid] : null;
    });
    doc.querySelectorAll("*").forEach(function (el) {
      for (var i = el.attributes.length - 1; i >= 0; --i) {
        var name = el.attributes[i].name.toLowerCase();
        if (name.indexOf("on") === 0 || name === "formaction" || name === "target" ||
            name === "ping") {
          el.removeAttribute(el.attributes[i].name);
        }
      }
    });
    // href and SVG's xlink:href: a link's leaves the client, any other
    // element keeps only a reference inside the mail.
    doc.querySelectorAll("*").forEach(function (el) {
      for (var i = el.attributes.length - 1; i >= 0; --i) {
        var attribute = el.attributes[i];
        if (attribute.localName.toLowerCase() !== "href") continue;
        var isLink = /^(a|area)$/i.test(el.localName);
        var out = isLink ? outboundHref(attribute.value) :
            (/^\s*#/.test(attribute.value) ? attribute.value : null);
        el.removeAttributeNode(attribute);
        if (out === null) continue;
        el.setAttribute("href", out);
        if (isLink) {
          el.setAttribute("target", "_blank");
          el.setAttribute("rel", "noopener noreferrer");
        }
      }
    });
    var meta = doc.createElement("meta");
    meta.setAttribute("http-equiv", "Content-Security-Policy");
    meta.setAttribute("content", policy(remote));
    doc.head.insertBefore(meta, doc.head.firstChild);
    // Nor do the hosts its links name get looked up ahead of a click.
    var prefetch = doc.createElement("meta");
    prefetch.setAttribute("http-equiv", "x-dns-prefetch-control");
    prefetch.setAttribute("content", "off");
    meta.after(prefetch);
    var style = doc.createElement("style");
    style.textContent = ":root { color-scheme: light; } body { font-family: system-ui, " +
        "sans-serif; margin: 12px; overflow-wrap: anywhere; } img { max-width: 100%; }";
    prefetch.after(style);
    return { html: "<!DOCTYPE html>\n" + doc.documentElement.outerHTML, remote: hasRemote(doc) };
  }

  // Plain text as text nodes, with its web addresses as links that leave the
  // client.
  function fillText(container, text) {
    container.textContent = "";
    var pattern = /\bhttps?:\/\/[^\s<>"']+[^\s<>"'.,;:!?)\]]/g;
    var last = 0;
    var match;
    while ((match = pattern.exec(text)) !== null) {
      container.appendChild(document.createTextNode(text.slice(last, match.index)));
      var link = document.createElement("a");
      link.href = outboundHref(match[0]);
      link.textContent = match[0];
      container.appendChild(link);
      last = match.index + match[0].length;
    }
    container.appendChild(document.createTextNode(text.slice(last)));
  }

  function makeFrame() {
    var frame = document.createElement("iframe");
    // No allow-scripts, allow-same-origin, allow-forms nor allow-top-navigation:
    // the mail runs nothing and reaches nothing. Popups carry its links out.
    frame.setAttribute("sandbox", "allow-popups");
    frame.setAttribute("referrerpolicy", "no-referrer");
    frame.className = "mail-frame";
    frame.title = "Message";
    return frame;
  }

  return { frameDocument: frameDocument, inlineReferences: inlineReferences, fillText: fillText,
           makeFrame: makeFrame, outboundHref: outboundHref, policy: policy };
})();
