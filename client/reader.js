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
import { MailView } from "./mailview.js";
import { showSigned } from "./signed_mark.js";

export function Reader(session, markSeen) {
  this.session = session;
  this.markSeen = markSeen;
  this.desktop = null;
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
    $("r-date").textContent = Format.full(message.date);
  };

  P.showBody = function (message, body, remote) {
    var self = this;
    var text = $("body-text");
    var frameHolder = $("body-frame");
    text.textContent = "";
    frameHolder.textContent = "";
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
      var shown = MailView.frameDocument(body.text, remote, body.images);
      var frame = MailView.makeFrame();
      frame.srcdoc = shown.html;
      frameHolder.appendChild(frame);
      $("remote-bar").hidden = remote || !shown.remote;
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
    $("body-frame").textContent = "";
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
    var frame = $("body-frame").firstChild;
    if (frame) frame.addEventListener("load", painted, { once: true });
    else painted();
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
             text: $("body-text").textContent.slice(0, 2000),
             frame: rect($("body-frame").firstChild),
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
  };

  // By a screen less a line, so the last line read stays in view; `done(atEnd)`
  // says whether the body was at its end (its start, going back) already.
  P.scrollPage = function (direction, done) {
    var body = $("body-text");
    var open = !$("reader-message").hidden && body.textContent !== "";
    var atEnd = !open || (direction > 0
        ? body.scrollTop + body.clientHeight >= body.scrollHeight - 1 : body.scrollTop <= 0);
    if (!atEnd) {
      var line = parseFloat(getComputedStyle(body).lineHeight) || 20;
      body.scrollTop += direction * Math.max(line, body.clientHeight - line);
    }
    done(atEnd);
  };

  P.print = function () { window.print(); };

  // The body is part of the page, which the caller zooms.
  P.setZoom = function (factor) { this.zoom = factor; };

  // The words of the window's search, marked in a plain-text body.
  P.highlight = function (text) {
    this.query = text;
    var body = $("body-text");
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
