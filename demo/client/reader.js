// The reading pane: a message's decoded headers, its body (HTML in the
// sandboxed frame of MailView with the images of its own parts that it names
// by cid:, plain text as text), its attachments with "Save" (the save
// dialog, then the Core writes the part there) and "Open" (the Core writes it
// into the plug-in directory, Desktop.open opens it). An image the body shows
// is no attachment unless its sender made it one, with a file name.
// `markSeen(message)` runs for a message opened unread.
function Reader(session, markSeen) {
  this.session = session;
  this.markSeen = markSeen;
  this.openedId = null;
  this.desktop = null;
}

(function () {
  var $ = function (id) { return document.getElementById(id); };
  var P = Reader.prototype;
  // Raster images only: what a data: URL of a part may be.
  var IMAGE_TYPES = /^image\/(png|jpeg|pjpeg|gif|webp|bmp|avif|x-icon|vnd\.microsoft\.icon)$/;
  var IMAGE_LIMIT = 5 * 1024 * 1024;  // decoded bytes of one image
  var IMAGES_LIMIT = 20 * 1024 * 1024;  // of all of a message's images

  // The image parts that `html` names by cid:, fetched from the Core: `done`
  // gets {Content-ID: data: URL} and the set of the part numbers shown. A
  // part that is too large, of another type or not there stays out.
  P.inlineImages = function (id, html, parts, done) {
    var session = this.session;
    var byCid = {};
    parts.forEach(function (part) {
      if (part.id && !Object.prototype.hasOwnProperty.call(byCid, part.id)) byCid[part.id] = part;
    });
    var wanted = {};  // part number: [Content-ID]
    var budget = IMAGES_LIMIT;
    MailView.inlineReferences(html).forEach(function (cid) {
      var part = Object.prototype.hasOwnProperty.call(byCid, cid) ? byCid[cid] : null;
      if (!part || !IMAGE_TYPES.test(part.type)) return;
      if (!wanted[part.part]) {
        var size = Format.decodedSize(part);
        if (size > IMAGE_LIMIT || size > budget) return;
        budget -= size;
        wanted[part.part] = [];
      }
      wanted[part.part].push(cid);
    });
    var images = {};
    var inline = {};
    var numbers = Object.keys(wanted);
    var pending = numbers.length;
    function finished() {
      if (--pending === 0) done(images, inline);
    }
    if (!pending) {
      done(images, inline);
      return;
    }
    var password = session.password();  // one keyring lookup for all of them
    numbers.forEach(function (number) {
      session.call("get_body", { id: id, password: password, part: number },
                   function (image) {
        if (IMAGE_TYPES.test(image.type) && image.data && image.size <= IMAGE_LIMIT) {
          wanted[number].forEach(function (cid) {
            images[cid] = "data:" + image.type + ";base64," + image.data;
          });
          inline[number] = true;
        }
        finished();
      }, function (error) {
        session.trace("error", { operation: "get_body", part: number, error: error });
        finished();
      });
    });
  };

  // The attachments less the images the body shows, unless sent as attachments.
  function listed(attachments, inline) {
    return (attachments || []).filter(function (part) {
      return !inline[part.part] || (part.filename && part.disposition === "attachment");
    });
  }

  // One value of a mail in an isolate of its own, shown by the window's rule.
  function isolate(text, className) {
    var el = document.createElement("bdi");
    el.className = className;
    el.textContent = text;
    return el;
  }

  // A name and its address as separate isolates: "Name <address>".
  function fillSender(holder, name, address) {
    holder.textContent = "";
    name = Format.text(name);
    address = Format.text(address);
    if (name) {
      holder.appendChild(isolate(name, "name"));
      if (!address) return;
      holder.appendChild(document.createTextNode(" <"));
    }
    holder.appendChild(isolate(address, "addr"));
    if (name) holder.appendChild(document.createTextNode(">"));
  }

  function fillAddresses(holder, list) {
    holder.textContent = "";
    (list ? String(list).split(/,\s*/) : []).forEach(function (address, index) {
      if (index) holder.appendChild(document.createTextNode(", "));
      holder.appendChild(isolate(Format.text(address), "addr"));
    });
    // Clipped past a few lines: the whole list in its title.
    holder.parentNode.title = holder.textContent;
  }

  P.showHeaders = function (message, full) {
    $("reader-empty").hidden = true;
    $("compose").hidden = true;
    $("reader-message").hidden = false;
    var subject = $("r-subject");
    subject.dir = "auto";
    subject.textContent = Format.text(message.subject) || "(no subject)";
    // Clipped past three lines: the whole subject in its title.
    subject.title = subject.textContent;
    fillSender($("r-from"), message.from_name, message.from_addr);
    $("r-from").parentNode.title = $("r-from").textContent;
    fillAddresses($("r-to"), full && full.to_addrs ? full.to_addrs : "");
    $("r-date").textContent = Format.full(message.date);
  };

  P.showBody = function (body, remote) {
    var text = $("body-text");
    var frameHolder = $("body-frame");
    text.textContent = "";
    frameHolder.textContent = "";
    $("remote-bar").hidden = true;
    if (body.type === "text/html") {
      var shown = MailView.frameDocument(body.text, remote, body.images);
      var frame = MailView.makeFrame();
      frame.srcdoc = shown.html;
      frameHolder.appendChild(frame);
      $("remote-bar").hidden = remote || !shown.remote;
    } else {
      MailView.fillText(text, body.text || "");
    }
  };

  P.showAttachments = function (message, attachments) {
    var self = this;
    var holder = $("attachments");
    holder.textContent = "";
    (attachments || []).forEach(function (part) {
      var item = document.createElement("li");
      var name = document.createElement("span");
      name.className = "name";
      name.dir = "auto";
      name.textContent = Format.fileName(part.filename) || "attachment " + part.part;
      name.title = name.textContent;
      var size = document.createElement("span");
      size.className = "size";
      size.textContent = Format.size(Format.decodedSize(part));
      var save = document.createElement("button");
      save.textContent = "Save";
      save.addEventListener("click", function () { self.saveAttachment(message, part); });
      var open = document.createElement("button");
      open.textContent = "Open";
      open.addEventListener("click", function () { self.openAttachment(message, part); });
      item.appendChild(name);
      item.appendChild(size);
      item.appendChild(save);
      item.appendChild(open);
      holder.appendChild(item);
    });
  };

  P.open = function (message) {
    var self = this;
    var session = this.session;
    this.openedId = message.id;
    this.showHeaders(message, null);
    $("body-text").textContent = "Loading\u2026";
    $("body-frame").textContent = "";
    this.showAttachments(message, message.attachments);
    var id = message.id;
    session.call("get_body", { id: id, password: session.password() }, function (body) {
      if (self.openedId !== id) return;
      session.call("get_message", { id: id }, function (full) {
        if (self.openedId !== id) return;
        self.showHeaders(message, full);
        var html = (full.structure || []).filter(function (p) {
          return p.type === "text/html" && !p.attachment;
        })[0];
        var done = function (shown) {
          var parts = shown.type === "text/html" ? full.structure || [] : [];
          self.inlineImages(id, shown.text, parts, function (images, inline) {
            if (self.openedId !== id) return;
            shown.images = images;
            self.showAttachments(message, listed(body.attachments, inline));
            self.showBody(shown, false);
            $("remote-load").onclick = function () {
              self.showBody(shown, true);
              session.trace("remote-loaded", { id: id });
            };
            session.trace("opened", self.described(id, shown));
          });
        };
        if (html && body.type !== "text/html") {
          session.call("get_body", { id: id, password: session.password(), part: html.part },
                       done);
        } else {
          done(body);
        }
      });
      if (!message.seen) self.markSeen(message);
    }, function (error) {
      $("body-text").textContent = "The message could not be read: " + error;
      session.trace("error", { operation: "get_body", error: error });
    });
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
             from: $("r-from").textContent, fromValues: values($("r-from")),
             fromRect: rect($("r-from")), to: $("r-to").textContent, toValues: values($("r-to")),
             pane: rect($("reader")),
             listRow: MessageList.describeRow(document.querySelector("#list .row.selected")),
             text: $("body-text").textContent.slice(0, 2000),
             frame: rect($("body-frame").firstChild),
             remoteButton: $("remote-bar").hidden ? null : rect($("remote-load")),
             attachments: Array.prototype.map.call($("attachments").children, function (item) {
               var buttons = item.querySelectorAll("button");
               return { name: item.querySelector(".name").textContent,
                        bidi: getComputedStyle(item.querySelector(".name")).unicodeBidi,
                        size: item.querySelector(".size").textContent,
                        save: rect(buttons[0]), open: rect(buttons[1]) };
             }) };
  };

  P.saveAttachment = function (message, part) {
    var session = this.session;
    var desktop = this.desktop = this.desktop || _zenno.createModule("desktop");
    desktop.saveDialog(function (path) {
      if (!path) return;
      session.call("save_attachment", { id: message.id, part: part.part,
                                        password: session.password(), path: path },
                   function (saved) {
        session.status("Saved " + saved.path);
        session.trace("saved", saved);
      });
    }, true, part.safe_name || part.filename || "attachment", "");
  };

  P.openAttachment = function (message, part) {
    var session = this.session;
    var desktop = this.desktop = this.desktop || _zenno.createModule("desktop");
    session.call("open_attachment", { id: message.id, part: part.part,
                                      password: session.password() }, function (written) {
      try {
        desktop.open(written.path);
        session.trace("attachment-opened", written);
      } catch (e) {
        session.status(String(e.message || e));
      }
    });
  };
})();
