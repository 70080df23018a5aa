// How a mail body is shown. Mail is hostile input: HTML goes into a frame
// sandboxed with scripts, forms, popups and top navigation off, whose content
// security policy lets it use only the message's own inline parts (remote
// images and styles only when the user asks for them for that message); plain
// text only ever becomes text nodes. The message's images that its HTML names
// with cid: URLs come in as data: URLs the reader made of the parts; any
// other cid: stays as it is, which the policy blocks.
//
// The HTML is cleaned against an allow-list, and the frame gets the very
// string whose parse was found clean: parsing, serializing and parsing again
// can build a different tree (namespace confusion, raw text that rewritten
// CSS lets out), so the document is parsed and cleaned again until a pass
// changes nothing. The frame cannot be handed a tree (it has no
// allow-same-origin), only a string that it parses like DOMParser does: as an
// HTML document with scripting off.
//
// In the window the document goes to the mail's own view instead (see
// mail_surface.js), which hands a clicked link to the desktop itself: there
// the links stay exactly as the mail has them.
import { t } from "./i18n.js";

export const MailView = (function () {
  var EXTERNAL = "zennoexternal=true";
  var HTML = "http://www.w3.org/1999/xhtml";
  // Mail that has not settled after this many passes shows as text.
  var PASSES = 4;

  function words(text) {
    var set = Object.create(null);
    text.split(/\s+/).forEach(function (word) { if (word) set[word] = true; });
    return set;
  }

  // The elements a mail keeps. Any other HTML element gives way to its
  // content, except those below; SVG and MathML go whole.
  var KEPT = words(
      "html head body style a abbr acronym address area article aside b bdi bdo big " +
      "blockquote br caption center cite code col colgroup dd del details dfn div dl dt em " +
      "figcaption figure font footer h1 h2 h3 h4 h5 h6 header hgroup hr i img ins kbd li main " +
      "map mark menu nav ol p pre q rp rt ruby s samp section small span strike strong sub " +
      "summary sup table tbody td tfoot th thead time tr tt u ul var wbr");
  // Gone with their content: what runs, embeds, loads, takes input, or holds
  // text that the parser reads as raw text or that the mail does not show.
  var DROPPED = words(
      "script noscript noembed noframes template iframe frame frameset object embed applet " +
      "param portal fencedframe base link meta title basefont bgsound input button select " +
      "option optgroup datalist textarea output keygen plaintext xmp canvas audio video source " +
      "track");

  var ATTRIBUTES = words("align bgcolor border class color dir height hidden id lang role " +
                         "style title valign width");
  var LINK = "href target rel";
  var CELL = "abbr axis background char charoff colspan headers nowrap rowspan scope";
  var OWN_ATTRIBUTES = {
    a: words(LINK + " name"), area: words(LINK + " alt coords shape"),
    body: words("background text link vlink alink"),
    table: words("background cellpadding cellspacing frame rules summary"),
    td: words(CELL), th: words(CELL), tr: words("background char charoff"),
    thead: words("char charoff"), tbody: words("char charoff"), tfoot: words("char charoff"),
    col: words("span char charoff"), colgroup: words("span char charoff"),
    img: words("alt src hspace vspace usemap"), font: words("face size"), map: words("name"),
    ol: words("reversed start type"), ul: words("type"), li: words("type value"),
    hr: words("noshade size"), br: words("clear"), del: words("datetime"),
    ins: words("datetime"), time: words("datetime"), details: words("open"),
    style: words("media"), pre: words("wrap")
  };
  var NONE = words("");

  function policy(remote) {
    var web = remote ? " https: http:" : "";
    return "default-src 'none'; img-src data:" + web + "; style-src 'unsafe-inline'" + web +
           "; font-src data:" + web + "; media-src 'none'; form-action 'none'; " +
           "frame-src 'none'; child-src 'none'; script-src 'none'; connect-src 'none'; " +
           "object-src 'none'; base-uri 'none'";
  }

  // Links leave the client: each opens as a new window, which the client never
  // opens (the shell ignores every new window after the link rule has seen it),
  // and the mark makes the rule hand it to the default browser. A new window
  // is not a navigation of the frame, so the page's own policy, which keeps
  // every web page out of its frames, still holds. Any scheme the browser
  // should not be handed goes.
  function outboundHref(href, exact) {
    var url = String(href || "").trim();
    if (!/^(https?:|mailto:)/i.test(url)) return null;
    if (exact || url.indexOf(EXTERNAL) >= 0) return url;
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
  // Gives whether anything was replaced.
  function eachInline(doc, lookup) {
    var changed = false;
    doc.querySelectorAll("[src], [background]").forEach(function (el) {
      ["src", "background"].forEach(function (name) {
        var value = el.getAttribute(name);
        var cid = cidOf(value);
        var url = cid === null ? null : lookup(cid);
        if (url && url !== value) {
          el.setAttribute(name, url);
          changed = true;
        }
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
      if (out === css) return;
      changed = true;
      if (sheet) el.textContent = out;
      else el.setAttribute("style", out);
    });
    return changed;
  }

  // What a URL is, read the way the URL parser reads it: tabs and newlines
  // anywhere and controls and spaces at either end do not count.
  function urlKind(url) {
    var text = String(url).replace(/[\t\n\r]/g, "").replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, "");
    if (/^data:image\/[a-z0-9.+-]+[;,]/i.test(text)) return "image";
    if (/^data:/i.test(text)) return "data";
    if (/^cid:/i.test(text)) return "cid";
    if (/^#/.test(text)) return "fragment";
    if (/^https?:/i.test(text)) return "remote";
    return "other";  // relative (to the client's own folder), zenno:, file:, //host...
  }

  // A clean pass: `remote` is the user's switch, `found` says the mail has
  // remote content that the switch would load, `changed` that the pass
  // changed the document.
  // `exact`: links keep the mail's own URLs (the mail's own view);
  // `elements` counts what the pass met, for the weight of a mail.
  function pass(remote, exact) {
    return { remote: !!remote, exact: !!exact, found: false, changed: false, elements: 0 };
  }

  // An image or background the frame may load.
  function loadable(url, state) {
    var kind = urlKind(url);
    if (kind === "remote") {
      state.found = true;
      return state.remote;
    }
    return kind === "image" || kind === "cid";
  }

  // A URL that CSS may use: images and fonts inline, references inside the
  // document, and the web with the switch.
  function cssAllowed(url, state) {
    var kind = urlKind(url);
    if (kind === "remote") {
      state.found = true;
      return state.remote;
    }
    return kind === "image" || kind === "data" || kind === "cid" || kind === "fragment";
  }

  // CSS escapes resolved, as the tokenizer reads them.
  function cssUnescaped(text) {
    return text.replace(/\\(?:([0-9a-f]{1,6})[ \t\n\r\f]?|([\s\S]))/gi, function (all, hex, other) {
      if (hex === undefined) return other === "\n" ? "" : other;
      var code = parseInt(hex, 16);
      var bad = code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff);
      return bad ? "\ufffd" : String.fromCodePoint(code);
    });
  }

  var CSS_URL = /url\(\s*(?:"((?:[^"\\]|\\[\s\S])*)"|'((?:[^'\\]|\\[\s\S])*)'|((?:[^)\\]|\\[\s\S])*?))\s*\)/gi;
  var CSS_STRING = /"((?:[^"\\]|\\[\s\S])*)"|'((?:[^'\\]|\\[\s\S])*)'/g;

  // The URLs a value as the engine serializes it may load: those of url(),
  // and with a function that takes a URL as a string (image-set() and the
  // like), every string. A url( that does not read as one counts as a URL
  // that nothing allows.
  function cssUrls(value) {
    var found = [];
    var match;
    CSS_URL.lastIndex = 0;
    while ((match = CSS_URL.exec(value)) !== null) {
      var raw = match[1] !== undefined ? match[1] : match[2] !== undefined ? match[2] : match[3];
      found.push(cssUnescaped(raw));
    }
    var mentions = cssUnescaped(value).match(/url\(/gi);
    if (mentions && mentions.length > found.length) found.push("");
    if (/(image-set|image|cross-fade|src)\(/i.test(cssUnescaped(value))) {
      CSS_STRING.lastIndex = 0;
      while ((match = CSS_STRING.exec(value)) !== null) {
        found.push(cssUnescaped(match[1] !== undefined ? match[1] : match[2]));
      }
    }
    return found;
  }

  function cssValueAllowed(value, state) {
    var allowed = true;
    cssUrls(value).forEach(function (url) {
      if (!cssAllowed(url, state)) allowed = false;
    });
    return allowed;
  }

  // Drops the declarations that would load what the mail may not; gives
  // whether it dropped any.
  function cleanDeclarations(style, state) {
    var dropped = [];
    for (var i = 0; i < style.length; ++i) {
      if (!cssValueAllowed(style.getPropertyValue(style[i]), state)) dropped.push(style[i]);
    }
    dropped.forEach(function (name) { style.removeProperty(name); });
    return dropped.length > 0;
  }

  function deleteRule(owner, index, rule) {
    if (typeof CSSKeyframesRule !== "undefined" && owner instanceof CSSKeyframesRule) {
      owner.deleteRule(rule.keyText);
    } else {
      owner.deleteRule(index);
    }
  }

  // The rules of a sheet as the engine read them; imports stay only for the
  // web with the switch.
  function cleanRules(owner, rules, state) {
    var dropped = false;
    for (var i = rules.length - 1; i >= 0; --i) {
      var rule = rules[i];
      var keep = true;
      if (rule.type === CSSRule.IMPORT_RULE) {
        keep = urlKind(rule.href) === "remote" && cssAllowed(rule.href, state);
      } else if (rule.type !== CSSRule.NAMESPACE_RULE) {
        if (rule.style && cleanDeclarations(rule.style, state)) dropped = true;
        if (rule.cssRules && cleanRules(rule, rule.cssRules, state)) dropped = true;
        if (!rule.style && !rule.cssRules) keep = cssValueAllowed(rule.cssText, state);
      }
      if (!keep) {
        deleteRule(owner, i, rule);
        dropped = true;
      }
    }
    return dropped;
  }

  // A sheet keeps its own text unless a rule had to go; then it is the
  // engine's text of the rules that stayed.
  function cleanSheet(el, state) {
    var rules = null;
    try {
      rules = el.sheet ? el.sheet.cssRules : null;
    } catch (e) {
      rules = null;
    }
    if (!rules) {
      el.remove();
      state.changed = true;
    } else if (cleanRules(el.sheet, rules, state)) {
      el.textContent = Array.prototype.map.call(el.sheet.cssRules, function (rule) {
        return rule.cssText;
      }).join("\n");
      state.changed = true;
    }
  }

  function setAttribute(el, name, value, state) {
    if (el.getAttribute(name) === value) return;
    el.setAttribute(name, value);
    state.changed = true;
  }

  function removeAttribute(el, name, state) {
    if (!el.hasAttribute(name)) return;
    el.removeAttribute(name);
    state.changed = true;
  }

  function cleanElement(el, state) {
    var name = el.localName;
    var own = OWN_ATTRIBUTES[name] || NONE;
    for (var i = el.attributes.length - 1; i >= 0; --i) {
      var attribute = el.attributes[i];
      var key = attribute.name;
      if (attribute.namespaceURI === null &&
          (ATTRIBUTES[key] || own[key] || /^aria-[a-z]+$/.test(key))) {
        continue;
      }
      el.removeAttributeNode(attribute);
      state.changed = true;
    }
    if (name === "a" || name === "area") {
      var out = el.hasAttribute("href") ? outboundHref(el.getAttribute("href"), state.exact)
                                        : null;
      if (out === null) {
        ["href", "target", "rel"].forEach(function (key) { removeAttribute(el, key, state); });
      } else {
        setAttribute(el, "href", out, state);
        setAttribute(el, "target", "_blank", state);
        setAttribute(el, "rel", "noopener noreferrer", state);
      }
    }
    ["src", "background"].forEach(function (key) {
      if (el.hasAttribute(key) && !loadable(el.getAttribute(key), state)) {
        removeAttribute(el, key, state);
      }
    });
    if (el.hasAttribute("usemap") && !/^#/.test(el.getAttribute("usemap"))) {
      removeAttribute(el, "usemap", state);
    }
    var style = el.getAttribute("style");
    // Only a function can load anything.
    if (style !== null && style.indexOf("(") >= 0 && cleanDeclarations(el.style, state)) {
      state.changed = true;
      if (!el.style.length) el.removeAttribute("style");
    }
  }

  // The node after `node`'s subtree, inside `root`.
  function following(node, root) {
    for (; node && node !== root; node = node.parentNode) {
      if (node.nextSibling) return node.nextSibling;
    }
    return null;
  }

  function cleanTree(root, state, ours) {
    var node = root.firstChild;
    while (node) {
      var next = following(node, root);
      if (ours.indexOf(node) >= 0 || node.nodeType === Node.TEXT_NODE) {
        // as it is
      } else if (node.nodeType !== Node.ELEMENT_NODE || node.namespaceURI !== HTML ||
                 DROPPED[node.localName]) {
        node.remove();
        state.changed = true;
      } else if (!KEPT[node.localName]) {
        next = node.firstChild || next;
        while (node.firstChild) node.parentNode.insertBefore(node.firstChild, node);
        node.remove();
        state.changed = true;
      } else {
        state.elements++;
        cleanElement(node, state);
        if (node.localName === "style") cleanSheet(node, state);
        else next = node.firstChild || next;
      }
      node = next;
    }
  }

  // What the frame's head starts with: the policy, before anything that
  // could load; no referrer; and the frame's own look.
  function header(doc, remote) {
    function meta(kind, name, content) {
      var el = doc.createElement("meta");
      el.setAttribute(kind, name);
      el.setAttribute("content", content);
      return el;
    }
    var style = doc.createElement("style");
    style.textContent = ":root { color-scheme: light; } body { font-family: system-ui, " +
        "sans-serif; margin: 12px; overflow-wrap: anywhere; } img { max-width: 100%; }";
    return [meta("http-equiv", "Content-Security-Policy", policy(remote)),
            meta("name", "referrer", "no-referrer"),
            // Nor do the hosts its links name get looked up ahead of a click.
            meta("http-equiv", "x-dns-prefetch-control", "off"), style];
  }

  // The header nodes of `doc`, put first in its head unless they are there
  // already. A mail's own meta elements go with the rest of the cleaning.
  function ensureHeader(doc, remote, state) {
    var wanted = header(doc, remote);
    var present = [];
    for (var node = doc.head.firstChild; node && present.length < wanted.length &&
         node.isEqualNode(wanted[present.length]); node = node.nextSibling) {
      present.push(node);
    }
    if (present.length === wanted.length) return present;
    var first = doc.head.firstChild;
    wanted.forEach(function (el) { doc.head.insertBefore(el, first); });
    state.changed = true;
    return wanted;
  }

  // The same parse the frame makes of its srcdoc: an HTML document with
  // scripting off, never quirks (the serialization starts with a doctype).
  function parsed(text) {
    return new DOMParser().parseFromString(text, "text/html");
  }

  function serialized(doc) {
    return "<!DOCTYPE html>\n" + doc.documentElement.outerHTML;
  }

  // HTML keeps the direction its author gave it: dir="auto" on a body makes
  // the engine weigh the direction again at each element parsed (a mail of
  // many elements then takes minutes to parse).
  function cleaned(doc, remote, lookup, exact) {
    var state = pass(remote, exact);
    if (eachInline(doc, lookup)) state.changed = true;
    var ours = ensureHeader(doc, remote, state);
    cleanElement(doc.documentElement, state);
    cleanTree(doc.documentElement, state, ours);
    return state;
  }

  function bodyText(doc) {
    if (!doc.body) return "";
    var body = doc.body.cloneNode(true);
    body.querySelectorAll("style").forEach(function (el) { el.remove(); });
    return body.textContent;
  }

  // The mail's text alone, for HTML that never settled and for plain-text
  // mail in the mail's own view (`exact`: with its web addresses as links, as
  // written, and the direction its text has).
  function plainDocument(text, exact) {
    var doc = parsed("<!DOCTYPE html><html><head></head><body></body></html>");
    ensureHeader(doc, false, pass(false));
    var holder = doc.createElement("div");
    holder.setAttribute("style", "white-space: pre-wrap");
    if (exact) {
      // Lines of a plain mail stay readable in a wide pane, as the page's
      // own body text does.
      holder.style.maxWidth = "80ch";
      // A plain mail has no look of its own: it takes the window's, dark
      // in the dark scheme.
      var look = doc.createElement("style");
      look.textContent = "@media (prefers-color-scheme: dark) { :root { color-scheme: dark; } " +
          "body { background: #1c1e22; color: #e6e7e9; } }";
      doc.head.appendChild(look);
      doc.body.setAttribute("dir", "auto");
      fillText(holder, text, true);
    } else {
      holder.textContent = text;
    }
    doc.body.appendChild(holder);
    return { html: serialized(doc), remote: false, plain: true, bytes: text.length, elements: 0 };
  }

  // The document for the frame. `images` maps Content-IDs to the data: URLs
  // of the message's own image parts. `remote` in the answer: the mail has
  // remote content that the switch would show. The mail's own string is
  // never the answer: the frame parses srcdoc as no-quirks, whatever its
  // doctype.
  // `exact` as for pass(); the answer's `bytes` and `elements` say how heavy
  // the mail is to draw.
  function frameDocument(html, remote, images, exact) {
    var lookup = function (cid) {
      return images && Object.prototype.hasOwnProperty.call(images, cid) ? images[cid] : null;
    };
    var source = String(html);
    var found = false;
    var text = null;
    var elements = 0;
    for (var round = 0; round < PASSES; ++round) {
      var doc = parsed(source);
      var state = cleaned(doc, remote, lookup, exact);
      found = found || state.found;
      if (text === null) text = bodyText(doc);
      elements = Math.max(elements, state.elements);
      if (!state.changed && round > 0) {
        return { html: source, remote: found, plain: false, bytes: source.length,
                 elements: elements, text: text };
      }
      source = serialized(doc);
    }
    return plainDocument(text, exact);
  }

  // The Content-IDs the mail's HTML shows, each once, in order.
  function inlineReferences(html) {
    var doc = parsed(String(html));
    cleaned(doc, false, function () { return null; });
    var found = [];
    eachInline(doc, function (cid) {
      if (found.indexOf(cid) < 0) found.push(cid);
      return null;
    });
    return found;
  }

  // Plain text as text nodes, with its web addresses as links that leave the
  // client.
  function fillText(container, text, exact) {
    var document = container.ownerDocument;
    container.textContent = "";
    var pattern = /\bhttps?:\/\/[^\s<>"']+[^\s<>"'.,;:!?)\]]/g;
    var last = 0;
    var match;
    while ((match = pattern.exec(text)) !== null) {
      container.appendChild(document.createTextNode(text.slice(last, match.index)));
      var link = document.createElement("a");
      link.setAttribute("href", outboundHref(match[0], exact));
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
    frame.title = t("reader.frame");
    return frame;
  }

  // A plain-text body as a document of the mail's own view.
  function textDocument(text) {
    return plainDocument(String(text), true);
  }

  return { frameDocument: frameDocument, inlineReferences: inlineReferences, fillText: fillText,
           makeFrame: makeFrame, outboundHref: outboundHref, policy: policy,
           textDocument: textDocument };
})();
