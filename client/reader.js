// The reading pane: a message's decoded headers, its body (HTML in the
// sandboxed frame of MailView with the images of its own parts that it names
// by cid:, which the Core answers as data: URLs, plain text as text), its
// attachments with "Save" (the save dialog, then the Core writes the part
// there) and "Open" (the Core writes it into the plug-in directory,
// Desktop.open opens it). All of it comes in one answer (open_message). An
// image the body shows is no attachment unless its sender made it one, with
// a file name. `markSeen(message)` runs for a message opened unread. The
// message it shows is the store's `message`.
import { fillAddresses, fillSender } from "./address_fields.js";
import { Format } from "./format.js";
import { clearForwarded, showForwarded } from "./forwarded.js";
import { t } from "./i18n.js";
import { describeInvitation, showInvitation } from "./invitation.js";
import { describeRow } from "./list.js";
import { MailSurface } from "./mail_surface.js";
import { MailView } from "./mailview.js";
import { showSigned } from "./signed_mark.js";

export function Reader(session, markSeen) {
  this.session = session;
  this.markSeen = markSeen;
  this.desktop = null;
  // The mail's own view (null outside the window's page: a frame then).
  this.surface = undefined;
  // Messages the person chose to show past the weight limit: id -> the
  // view's memory limit to draw them with.
  this.forced = {};
}

(function () {
  var $ = function (id) { return document.getElementById(id); };
  var P = Reader.prototype;
  // The attachments less the images the body shows, unless sent as attachments.
  function listed(attachments, inline) {
    return (attachments || []).filter(function (part) {
      return !inline[part.part] || (part.filename && part.disposition === "attachment");
    });
  }

  P.showHeaders = function (message, full) {
    $("reader-empty").hidden = true;
    $("compose").hidden = true;
    $("reader-message").hidden = false;
    var subject = $("r-subject");
    subject.dir = "auto";
    subject.textContent = Format.text(message.subject) || t("list.noSubject");
    // Clipped past three lines: the whole subject in its title.
    subject.title = subject.textContent;
    fillSender($("r-from"), message.from_name, message.from_addr);
    $("r-from").parentNode.title = $("r-from").textContent;
    fillAddresses($("r-to"), full && full.to ? full.to : "");
    fillAddresses($("r-cc"), full && full.cc ? full.cc : "");
    $("r-cc-row").hidden = !(full && full.cc);
    // A message sent to undisclosed recipients has no To to show.
    $("r-to-row").hidden = !!full && !full.to;
    $("r-date").textContent = Format.full(message.date);
  };

  // Past these a mail is drawn only when the person asks (settings can move
  // them): the bytes of its cleaned HTML and the elements it has.
  var HEAVY_BYTES = 2 * 1024 * 1024;
  var HEAVY_ELEMENTS = 30000;
  // The memory limit of the mail's own view in MiB, and how much more
  // "Show anyway" gives a mail that went past it.
  var VIEW_LIMIT = 512;
  var FORCED_FACTOR = 4;

  P.mailSurface = function () {
    if (this.surface === undefined) {
      var slot = document.createElement("div");
      slot.id = "mail-view-slot";
      slot.className = "mail-view-slot";
      var surface = this.surface = MailSurface.create(slot);
      this.slot = surface ? slot : null;
      if (surface) this.listenToSurface(surface);
    }
    return this.surface;
  };

  P.listenToSurface = function (surface) {
    var self = this;
    var session = this.session;
    surface.on("painted", function () {
      var waiting = self.painting;
      if (!waiting || !self.drawn || self.drawn.message.id !== waiting.id) return;
      self.painting = null;
      waiting.painted();
    });
    surface.on("printed", function (detail) { session.trace("printed", { detail: detail }); });
    // A click into the mail: the keys it passes on are the message's.
    surface.on("focused", function () {
      var active = document.activeElement;
      if (active && active !== document.body) active.blur();
    });
    surface.on("gone", function (why) {
      var shown = self.drawn;
      session.trace("mail-view-gone", { id: shown ? shown.message.id : null, why: why });
      if (!shown || session.store.state.message.id !== shown.message.id) return;
      self.offer(shown, why === "memory" ? t("mailview.tooHeavy") : t("mailview.crashed"),
                 self.limit(shown.message) * FORCED_FACTOR);
    });
  };

  P.limit = function (message) {
    var settings = this.session.store.state.settings || {};
    return this.forced[message.id] || settings.mailViewMemoryMiB || VIEW_LIMIT;
  };

  // A notice in place of the body with "Show anyway" (drawn with `limit`)
  // and the mail's text.
  P.offer = function (shown, notice, limit) {
    var self = this;
    this.offered = shown.message.id;
    var text = $("body-text");
    text.textContent = "";
    this.surface.clear();
    var bar = document.createElement("div");
    bar.id = "body-heavy";
    bar.className = "heavy";
    var words = document.createElement("span");
    words.textContent = notice;
    var anyway = document.createElement("button");
    anyway.id = "body-show-anyway";
    anyway.textContent = t("mailview.showAnyway");
    anyway.addEventListener("click", function () {
      self.forced[shown.message.id] = limit;
      text.textContent = "";
      self.draw(shown, shown.document);
    });
    var plain = document.createElement("button");
    plain.id = "body-show-text";
    plain.textContent = t("mailview.showText");
    plain.addEventListener("click", function () {
      text.textContent = "";
      self.draw(shown, MailView.textDocument(shown.document.text || ""));
    });
    bar.appendChild(words);
    bar.appendChild(anyway);
    bar.appendChild(plain);
    text.appendChild(bar);
    var r = anyway.getBoundingClientRect();
    this.session.trace("mail-heavy", { id: shown.message.id, notice: notice,
                                       anyway: { x: r.left, y: r.top, width: r.width,
                                                 height: r.height } });
  };

  P.draw = function (shown, doc) {
    var frameHolder = $("body-frame");
    if (this.slot.parentNode !== frameHolder) frameHolder.appendChild(this.slot);
    this.drawn = shown;
    this.surface.show(doc.html, this.limit(shown.message));
  };

  // Too heavy to draw before the person says so.
  P.heavy = function (doc) {
    var settings = this.session.store.state.settings || {};
    return doc.bytes > (settings.heavyBytes || HEAVY_BYTES) ||
           doc.elements > (settings.heavyElements || HEAVY_ELEMENTS);
  };

  P.showBody = function (message, body, remote) {
    var self = this;
    var text = $("body-text");
    var frameHolder = $("body-frame");
    var surface = this.mailSurface();
    text.textContent = "";
    if (surface) {
      this.drawn = null;
      this.offered = null;
      if (this.slot.parentNode !== frameHolder) frameHolder.textContent = "";
      surface.clear();
    } else {
      frameHolder.textContent = "";
    }
    $("remote-bar").hidden = true;
    if (body.too_large) {
      // Past what the Core shows: the part can still be saved.
      var save = document.createElement("button");
      save.id = "body-save";
      save.textContent = t("reader.save");
      var part = (message.structure || []).filter(function (p) {
        return p.part === body.part;
      })[0] || { part: body.part };
      save.addEventListener("click", function () { self.saveAttachment(message, part); });
      text.appendChild(document.createTextNode(t("reader.tooLarge") + " "));
      text.appendChild(save);
    } else if (body.type === "text/html") {
      var shown = MailView.frameDocument(body.text, remote, body.images, !!surface);
      $("remote-bar").hidden = remote || !shown.remote;
      if (surface) {
        var drawing = { message: message, document: shown };
        if (!this.forced[message.id] && this.heavy(shown)) {
          this.offer(drawing, t("mailview.heavy"), this.limit(message));
        } else {
          this.draw(drawing, shown);
        }
        return;
      }
      var frame = MailView.makeFrame();
      frame.srcdoc = shown.html;
      frameHolder.appendChild(frame);
    } else if (surface) {
      this.draw({ message: message, plain: true, document: { text: body.text || "" } },
                MailView.textDocument(body.text || ""));
    } else {
      MailView.fillText(text, body.text || "");
    }
  };

  // holder: the list to fill, the message's own unless given.
  P.showAttachments = function (message, attachments, holder) {
    var self = this;
    holder = holder || $("attachments");
    holder.textContent = "";
    (attachments || []).forEach(function (part) {
      var item = document.createElement("li");
      var name = document.createElement("span");
      name.className = "name";
      name.dir = "auto";
      name.textContent = Format.fileName(part.filename) || t("reader.attachment", { part: part.part });
      name.title = name.textContent;
      var size = document.createElement("span");
      size.className = "size";
      size.textContent = Format.size(Format.decodedSize(part));
      var save = document.createElement("button");
      save.textContent = t("reader.save");
      save.addEventListener("click", function () { self.saveAttachment(message, part); });
      var open = document.createElement("button");
      open.textContent = t("reader.open");
      open.addEventListener("click", function () { self.openAttachment(message, part); });
      item.appendChild(name);
      item.appendChild(size);
      item.appendChild(save);
      item.appendChild(open);
      // Not kept on this computer while the server is away: it needs the server.
      if (part.kept === false && /^(connecting|offline)$/.test(self.session.store.state.connection)) {
        item.classList.add("needs-server");
        item.title = t("connection.needs_server");
      }
      holder.appendChild(item);
    });
  };

  // `since`: when the person asked for it (a key's event time), else now.
  P.open = function (message, since) {
    var self = this;
    if (since === undefined) since = performance.now();
    var session = this.session;
    var store = session.store;
    store.update({ message: message });
    this.showHeaders(message, null);
    $("body-text").textContent = t("reader.loading");
    if (this.mailSurface()) this.surface.clear();
    else $("body-frame").textContent = "";
    this.showAttachments(message, message.attachments);
    // What the message holds besides its body: shown once it is read.
    clearForwarded();
    showInvitation($("invitation"), null);
    showSigned($("r-signed"), null);
    var id = message.id;
    var calls = session.calls, keyringReads = session.keyringReads;
    session.call("open_message", { id: id }, function (opened) {
      // Another message, or none: the folder changed meanwhile.
      if (!store.state.message || store.state.message.id !== id) return;
      var shown = Object.assign({ images: opened.images }, opened.body);
      var inline = {};
      opened.inline.forEach(function (number) { inline[number] = true; });
      var full = Object.assign({}, message, { structure: opened.structure });
      self.showHeaders(message, opened.headers);
      self.showAttachments(full, showForwarded(self, message, listed(opened.attachments, inline)));
      showInvitation($("invitation"), opened.invitation, function () {
        self.openAttachment(message, { part: opened.invitation.part });
      });
      showSigned($("r-signed"), opened.signed);
      self.showBody(full, shown, false);
      if (self.query) self.highlight(self.query);
      $("remote-load").onclick = function () {
        self.showBody(full, shown, true);
        session.trace("remote-loaded", { id: id });
      };
      session.trace("opened", Object.assign(self.described(id, shown), {
        calls: session.calls - calls, keyringReads: session.keyringReads - keyringReads }));
      self.whenPainted(id, since);
      if (!message.seen) self.markSeen(message);
    }, function (error) {
      $("body-text").textContent = t("reader.failed", { error: error });
      session.trace("error", { operation: "open_message", error: error });
    });
  };

  // Traces the first frame out with the body painted (an HTML body's frame
  // once it has loaded, its images with it), for the tests and the benchmark.
  P.whenPainted = function (id, since) {
    var session = this.session;
    var state = session.store.state;
    if (!state.settings.trace) return;
    function painted() {
      requestAnimationFrame(function () {
        requestAnimationFrame(function () {
          if (state.message && state.message.id === id)
            session.trace("body-painted", { id: id, ms: performance.now() - since });
        });
      });
    }
    // The mail's own view says when it has drawn the document (a heavy one
    // once the person has asked for it).
    var waits = this.drawn ? this.drawn.message.id === id : this.offered === id;
    if (this.surface && waits) {
      // The view's own frames are out when it says so.
      this.painting = { id: id, painted: function () {
        if (state.message.id === id)
          session.trace("body-painted", { id: id, ms: performance.now() - since });
      } };
      return;
    }
    var frame = $("body-frame").firstChild;
    if (frame && frame.tagName === "IFRAME") frame.addEventListener("load", painted, { once: true });
    else painted();
  };

  // The keys' actions on the body. In the mail's own view they act on that
  // view; else on the page's own body.
  // `done(atEnd)` once: atEnd when the body was at its end (or start) already.
  P.scrollPage = function (direction, done) {
    var surface = this.mailSurface();
    if (surface && surface.shown) {
      surface.scroll(direction, done);
      return;
    }
    var text = $("body-text");
    var before = text.scrollTop;
    var max = text.scrollHeight - text.clientHeight;
    var atEnd = direction > 0 ? before >= max - 1 : before <= 0;
    if (!atEnd) text.scrollTop = before + direction * Math.max(40, text.clientHeight * 0.875);
    done(atEnd);
  };

  // A test setting prints to a PDF file instead of the dialog.
  P.print = function () {
    var surface = this.mailSurface();
    if (surface && surface.shown) {
      surface.act("print", this.session.store.state.settings.printTo || "");
    } else {
      window.print();
    }
  };

  P.setZoom = function (factor) {
    this.zoom = factor;
    var surface = this.mailSurface();
    if (surface) surface.act("zoom", factor);
  };

  P.highlight = function (text) {
    this.query = text;
    var surface = this.mailSurface();
    if (surface) surface.act("find", text || "");
    else markFound($("body-text"), text);
  };

  // What the reading pane shows, as a test reads it.
  P.described = function (id, shown) {
    function rect(el) {
      var r = el ? el.getBoundingClientRect() : null;
      return r && r.width ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
    }
    function values(holder) {
      return Array.prototype.map.call(holder.children, function (el) {
        return { text: el.textContent, kind: el.className,
                 bidi: getComputedStyle(el).unicodeBidi };
      });
    }
    var subject = $("r-subject");
    // The body's text when the mail's own view shows text, and the view's
    // rectangle when it shows HTML, as for the frame.
    var drawn = this.drawn && this.drawn.message.id === id ? this.drawn : null;
    var frame = $("body-frame").firstChild;
    frame = drawn ? (drawn.plain ? null : this.slot) : frame;
    return { id: id, type: shown.type, subject: subject.textContent,
             subjectTitle: subject.title, subjectDir: subject.dir, subjectRect: rect(subject),
             images: Object.keys(shown.images || {}),
             cc: $("r-cc-row").hidden ? null : $("r-cc").textContent,
             ccValues: values($("r-cc")), invitation: describeInvitation($("invitation")),
             signed: $("r-signed").hidden ? null : $("r-signed").title,
             from: $("r-from").textContent, fromValues: values($("r-from")),
             fromRect: rect($("r-from")), to: $("r-to").textContent, toValues: values($("r-to")),
             pane: rect($("reader")), date: $("r-date").textContent,
             labels: Array.prototype.map.call(document.querySelectorAll(".headers .label"),
                                              function (el) { return el.textContent; }),
             listRow: describeRow(document.querySelector("#list .row.selected")),
             text: (drawn && drawn.plain ? drawn.document.text : $("body-text").textContent)
                 .slice(0, 2000),
             frame: rect(frame),
             view: drawn ? rect(this.slot) : null,
             mailView: this.surface ? { shown: this.surface.shown, placed: this.surface.placed }
                                    : null,
             remoteButton: $("remote-bar").hidden ? null : rect($("remote-load")),
             attachments: Array.prototype.map.call($("attachments").children, function (item) {
               var buttons = item.querySelectorAll("button");
               return { name: item.querySelector(".name").textContent,
                        bidi: getComputedStyle(item.querySelector(".name")).unicodeBidi,
                        size: item.querySelector(".size").textContent,
                        save: rect(buttons[0]), open: rect(buttons[1]),
                        needsServer: item.classList.contains("needs-server") };
             }) };
  };

  P.saveAttachment = function (message, part) {
    var session = this.session;
    var desktop = this.desktop = this.desktop || globalThis._zenno.createModule("desktop");
    desktop.saveDialog(function (path) {
      if (!path) return;
      session.call("save_attachment", { id: message.id, part: part.part, path: path },
                   function (saved) {
        session.status(t("reader.saved", { path: saved.path }));
        session.trace("saved", saved);
      });
    }, true, part.safe_name || part.filename || t("reader.attachmentFile"), "");
  };

  P.openAttachment = function (message, part) {
    var session = this.session;
    var desktop = this.desktop = this.desktop || globalThis._zenno.createModule("desktop");
    session.call("open_attachment", { id: message.id, part: part.part },
                 function (written) {
      try {
        desktop.open(written.path);
        session.trace("attachment-opened", written);
      } catch (e) {
        session.status(String(e.message || e));
      }
    });
  };

  // -- what the keys do to the open message ---------------------------------

  // Nothing open: the folder changed, or there is none yet.
  P.clear = function () {
    this.session.store.update({ message: null });
    $("reader-message").hidden = true;
    $("reader-empty").hidden = false;
    $("body-text").textContent = "";
    $("body-frame").textContent = "";
    $("attachments").textContent = "";
    var surface = this.mailSurface();
    if (surface) surface.clear();
  };

  // The words of the window's search, marked in a plain-text body of the page.
  function markFound(body, text) {
    Array.prototype.forEach.call(body.querySelectorAll("mark.found"), function (mark) {
      mark.replaceWith(document.createTextNode(mark.textContent));
    });
    body.normalize();
    var words = String(text || "").trim().toLowerCase().split(/\s+/).filter(Boolean);
    if (!words.length) return;
    var pattern = new RegExp(words.map(function (w) {
      return w.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    }).join("|"), "gi");
    var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
    var nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    nodes.forEach(function (node) {
      var value = node.nodeValue, last = 0, match, parts = document.createDocumentFragment();
      pattern.lastIndex = 0;
      while ((match = pattern.exec(value))) {
        parts.appendChild(document.createTextNode(value.slice(last, match.index)));
        var mark = document.createElement("mark");
        mark.className = "found";
        mark.textContent = match[0];
        parts.appendChild(mark);
        last = match.index + match[0].length;
      }
      if (!last) return;
      parts.appendChild(document.createTextNode(value.slice(last)));
      node.replaceWith(parts);
    });
  };
})();
