// A message's sender and recipients as the reading pane shows them, each
// value in an isolate of its own; the message and a message forwarded in it
// share them.
import { Format } from "./format.js";

// One value of a mail in an isolate of its own, shown by the window's rule.
export function isolate(text, className) {
  var el = document.createElement("bdi");
  el.className = className;
  el.textContent = text;
  return el;
}

// A name and its address as separate isolates: "Name <address>".
export function fillSender(holder, name, address) {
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

// The Core's addresses joined by ", " (no names, so no comma of a name).
export function fillAddresses(holder, list) {
  holder.textContent = "";
  (list ? String(list).split(/,\s*/) : []).forEach(function (address, index) {
    if (index) holder.appendChild(document.createTextNode(", "));
    holder.appendChild(isolate(Format.text(address), "addr"));
  });
  // Clipped past a few lines: the whole list in its title.
  holder.parentNode.title = holder.textContent;
}
