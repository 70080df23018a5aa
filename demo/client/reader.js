// The reading pane: a message's decoded headers, its body (HTML in the
// sandboxed frame of MailView, plain text as text), its attachments with
// "Save" (the save dialog, then the Core writes the part there) and "Open"
// (the Core writes it into the plug-in directory, Desktop.open opens it).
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

  P.showHeaders = function (message, full) {
    $("reader-empty").hidden = true;
    $("compose").hidden = true;
    $("reader-message").hidden = false;
    $("r-subject").textContent = message.subject || "(no subject)";
    var from = message.from_name ? message.from_name + " <" + message.from_addr + ">"
                                 : (message.from_addr || "");
    $("r-from").textContent = from;
    $("r-to").textContent = full && full.to_addrs ? full.to_addrs : "";
    $("r-date").textContent = Format.full(message.date);
  };

  P.showBody = function (body, remote) {
    var text = $("body-text");
    var frameHolder = $("body-frame");
    text.textContent = "";
    frameHolder.textContent = "";
    $("remote-bar").hidden = true;
    if (body.type === "text/html") {
      var shown = MailView.frameDocument(body.text, remote);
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
      name.textContent = part.filename || "attachment " + part.part;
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
        self.showAttachments(message, body.attachments);
        var html = (full.structure || []).filter(function (p) {
          return p.type === "text/html" && !p.attachment;
        })[0];
        var done = function (shown) {
          self.showBody(shown, false);
          $("remote-load").onclick = function () {
            self.showBody(shown, true);
            session.trace("remote-loaded", { id: id });
          };
          session.trace("opened", self.described(id, shown));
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
    });
  };

  // What the reading pane shows, as a test reads it.
  P.described = function (id, shown) {
    function rect(el) {
      var r = el ? el.getBoundingClientRect() : null;
      return r && r.width ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
    }
    return { id: id, type: shown.type, subject: $("r-subject").textContent,
             from: $("r-from").textContent, text: $("body-text").textContent.slice(0, 2000),
             frame: rect($("body-frame").firstChild),
             remoteButton: $("remote-bar").hidden ? null : rect($("remote-load")),
             attachments: Array.prototype.map.call($("attachments").children, function (item) {
               var buttons = item.querySelectorAll("button");
               return { name: item.querySelector(".name").textContent,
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
    }, true, part.filename || "attachment", "");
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
