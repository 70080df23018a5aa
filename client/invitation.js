// An invitation's card in the reading pane: what the Core read from the
// message's calendar part (open_message's `invitation`), with its times in
// the user's own zone and "Open in calendar", which hands the part to the
// desktop as an .ics file.
import { fillSender, isolate } from "./address_fields.js";
import { Format } from "./format.js";
import { t } from "./i18n.js";

// Each key written out whole, so that the catalogs' check sees it.
function kindText(kind) {
  switch (kind) {
    case "request": return t("invitation.request");
    case "reply": return t("invitation.reply");
    case "cancel": return t("invitation.cancel");
    case "counter": return t("invitation.counter");
    default: return t("invitation.event");
  }
}
function answerText(status) {
  switch (status) {
    case "accepted": return t("invitation.answer.accepted");
    case "declined": return t("invitation.answer.declined");
    case "tentative": return t("invitation.answer.tentative");
    case "delegated": return t("invitation.answer.delegated");
    default: return t("invitation.answer.other");
  }
}
var DAY = 86400000;

// "2026-03-10" as that day in the user's zone (a Date would read it as UTC).
function day(text) {
  var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text || "");
  return m ? new Date(+m[1], m[2] - 1, +m[3]) : null;
}

function valid(date) { return date && !isNaN(date.getTime()) ? date : null; }

// When it is, as a person reads it: the day and the hours, the end's day
// only when it is another; a whole day's event by its days (the end is the
// day after its last).
export function when(card) {
  var dates = new Intl.DateTimeFormat(undefined, { dateStyle: "full" });
  if (card.all_day) {
    var first = valid(day(card.start));
    if (!first) return "";
    var after = valid(day(card.end));
    var last = after && after - first > DAY ? new Date(after.getTime() - DAY) : null;
    var days = last ? dates.format(first) + " \u2013 " + dates.format(last) : dates.format(first);
    return t("invitation.allDay", { days: days });
  }
  var start = valid(new Date(card.start || ""));
  if (!start) return "";
  var times = new Intl.DateTimeFormat(undefined, { timeStyle: "short" });
  var stamps = new Intl.DateTimeFormat(undefined, { dateStyle: "full", timeStyle: "short" });
  var end = valid(new Date(card.end || ""));
  if (!end || end <= start) return stamps.format(start);
  if (start.toDateString() === end.toDateString())
    return stamps.format(start) + " \u2013 " + times.format(end);
  return stamps.format(start) + " \u2013 " + stamps.format(end);
}

function line(holder, className, label) {
  var el = document.createElement("div");
  el.className = className;
  if (label) {
    var name = document.createElement("span");
    name.className = "label";
    name.textContent = label;
    el.appendChild(name);
    el.appendChild(document.createTextNode(" "));
  }
  holder.appendChild(el);
  return el;
}

// Fills `holder` with the card of `card` (null hides it); `open()` opens
// the calendar part.
export function showInvitation(holder, card, open) {
  holder.textContent = "";
  holder.hidden = !card;
  holder.className = "invitation" + (card && card.kind === "cancel" ? " cancelled" : "");
  if (!card) return;
  line(holder, "kind", "").textContent = kindText(card.kind);
  var title = document.createElement("h3");
  title.dir = "auto";
  title.appendChild(isolate(Format.text(card.summary) || t("invitation.untitled"), "summary"));
  holder.appendChild(title);
  var shown = when(card);
  if (shown) line(holder, "when", t("invitation.when")).appendChild(isolate(shown, "time"));
  if (card.location)
    line(holder, "where", t("invitation.where")).appendChild(
      isolate(Format.text(card.location), "location"));
  if (card.organizer) {
    var who = line(holder, "organizer", t("invitation.organizer"));
    var person = document.createElement("span");
    fillSender(person, card.organizer.name, card.organizer.address);
    who.appendChild(person);
  }
  (card.replies || []).forEach(function (reply) {
    var answered = line(holder, "reply", "");
    answered.appendChild(isolate(Format.text(reply.name || reply.address), "name"));
    answered.appendChild(document.createTextNode(" " + answerText(reply.status)));
  });
  var button = document.createElement("button");
  button.className = "open";
  button.textContent = t("invitation.open");
  button.addEventListener("click", open);
  holder.appendChild(button);
}

// The card as a test reads it.
export function describeInvitation(holder) {
  if (holder.hidden) return null;
  var rect = holder.getBoundingClientRect();
  var button = holder.querySelector("button").getBoundingClientRect();
  function text(selector) {
    var el = holder.querySelector(selector);
    return el ? el.textContent : null;
  }
  return { kind: text(".kind"), title: text("h3"), when: text(".when .time"),
           where: text(".where .location"), organizer: text(".organizer span:last-child"),
           rect: { x: rect.left, y: rect.top, width: rect.width, height: rect.height },
           open: { x: button.left, y: button.top, width: button.width, height: button.height } };
}
