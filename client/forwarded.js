// Messages forwarded whole (message/rfc822 parts), shown after the body as
// messages: their headers, text and files, each file saved or opened by its
// own part number ("2.2"). An HTML body is not drawn among the window's own
// elements: "Show" opens that message in the reading pane, in the view the
// pane gives every mail body, with a bar that leads back.
import { fillAddresses, fillSender } from "./address_fields.js";
import { Format } from "./format.js";
import { t } from "./i18n.js";
import { MailView } from "./mailview.js";

// More than this many forwarded messages in one mail stay files to save.
var SHOWN_AT_MOST = 5;
var $ = function (id) { return document.getElementById(id); };

function isForwarded(part) { return part.type === "message/rfc822"; }

// Its files less the images its body shows, unless sent as attachments.
function files(opened) {
  var inline = {};
  (opened.inline || []).forEach(function (number) { inline[number] = true; });
  return (opened.attachments || []).filter(function (part) {
    return !inline[part.part] || (part.filename && part.disposition === "attachment");
  });
}

function field(holder, label, className) {
  var row = document.createElement("div");
  var name = document.createElement("span");
  name.className = "label";
  name.textContent = label;
  var value = document.createElement("span");
  value.className = className;
  row.appendChild(name);
  row.appendChild(document.createTextNode(" "));
  row.appendChild(value);
  holder.appendChild(row);
  return value;
}

function fillHeaders(holder, headers) {
  var subject = document.createElement("h3");
  subject.dir = "auto";
  subject.textContent = Format.text(headers.subject) || t("forwarded.noSubject");
  subject.title = subject.textContent;
  holder.appendChild(subject);
  fillSender(field(holder, t("forwarded.from"), "from"), headers.from_name, headers.from_addr);
  fillAddresses(field(holder, t("forwarded.to"), "to"), headers.to);
  if (headers.cc) fillAddresses(field(holder, t("forwarded.cc"), "cc"), headers.cc);
  field(holder, t("forwarded.date"), "date").textContent = Format.full(headers.date);
}

// The forwarded message `opened` (open_message's answer for its part) in
// the reading pane, as a message of its own; `back` returns to `message`.
export function openForwarded(reader, message, opened) {
  var headers = opened.headers;
  var full = Object.assign({}, message, { structure: opened.structure });
  reader.showHeaders({ subject: headers.subject, from_name: headers.from_name,
                       from_addr: headers.from_addr, date: headers.date }, headers);
  clearForwarded();
  $("forwarded-back").hidden = false;
  $("forwarded-back-text").textContent = t("forwarded.shown");
  $("forwarded-back-button").textContent = t("forwarded.back");
  $("forwarded-back-button").onclick = function () { reader.open(message); };
  reader.showAttachments(full, files(opened));
  var shown = Object.assign({ images: opened.images }, opened.body);
  reader.showBody(full, shown, false);
  $("remote-load").onclick = function () { reader.showBody(full, shown, true); };
  var described = reader.described(message.id, shown);
  described.back = rect($("forwarded-back-button"));
  reader.session.trace("forwarded-opened", described);
}

function fillMessage(reader, message, section, part, opened) {
  section.textContent = "";
  var bar = document.createElement("div");
  bar.className = "forwarded-bar";
  var title = document.createElement("span");
  title.textContent = t("forwarded.title");
  var save = document.createElement("button");
  save.className = "save";
  save.textContent = t("forwarded.save");
  save.addEventListener("click", function () { reader.saveAttachment(message, part); });
  bar.appendChild(title);
  bar.appendChild(save);
  section.appendChild(bar);
  var headers = document.createElement("div");
  headers.className = "forwarded-headers";
  fillHeaders(headers, opened.headers);
  section.appendChild(headers);
  var body = document.createElement("div");
  body.className = "forwarded-body";
  if (opened.body.type === "text/html" || opened.body.too_large) {
    var show = document.createElement("button");
    show.className = "show";
    show.textContent = t("forwarded.show");
    show.addEventListener("click", function () { openForwarded(reader, message, opened); });
    body.appendChild(document.createTextNode(t("forwarded.formatted") + " "));
    body.appendChild(show);
  } else {
    MailView.fillText(body, opened.body.text || "");
  }
  section.appendChild(body);
  var list = document.createElement("ul");
  list.className = "attachments";
  section.appendChild(list);
  reader.showAttachments(message, files(opened), list);
}

export function clearForwarded() {
  $("forwarded").textContent = "";
  $("forwarded-back").hidden = true;
}

// Shows the forwarded messages among `attachments` after the body, each
// asked of the Core by its part; the other attachments are returned, to be
// listed as files.
export function showForwarded(reader, message, attachments) {
  var holder = $("forwarded");
  var forwarded = (attachments || []).filter(isForwarded).slice(0, SHOWN_AT_MOST);
  var session = reader.session;
  var id = message.id;
  forwarded.forEach(function (part) {
    var section = document.createElement("section");
    section.className = "forwarded-message";
    section.textContent = t("reader.loading");
    holder.appendChild(section);
    session.call("open_message", { id: id, part: part.part }, function (opened) {
      if (session.store.state.message.id !== id || !section.isConnected) return;
      fillMessage(reader, message, section, part, opened);
      session.trace("forwarded", describeForwarded(section, part.part));
    }, function (error) {
      section.textContent = t("forwarded.error", { error: error });
    });
  });
  return (attachments || []).filter(function (part) { return forwarded.indexOf(part) < 0; });
}

function rect(el) {
  var r = el ? el.getBoundingClientRect() : null;
  return r && r.width ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
}

// One forwarded message as a test reads it.
export function describeForwarded(section, part) {
  function text(selector) {
    var el = section.querySelector(selector);
    return el ? el.textContent : null;
  }
  return { part: part, subject: text("h3"), from: text(".from"), to: text(".to"),
           cc: text(".cc"), date: text(".date"), text: text(".forwarded-body"),
           rect: rect(section), show: rect(section.querySelector("button.show")),
           attachments: Array.prototype.map.call(section.querySelectorAll(".attachments li"),
             function (item) {
               var buttons = item.querySelectorAll("button");
               return { name: item.querySelector(".name").textContent,
                        size: item.querySelector(".size").textContent,
                        save: rect(buttons[0]), open: rect(buttons[1]) };
             }) };
}
