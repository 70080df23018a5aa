// The window's words: every string a user reads comes from one catalog per
// language, looked up by key. `t("key", {name: value})` fills "{name}" in the
// catalog's text; a key the catalog lacks falls back to English, and a key
// English lacks shows as itself, so a missing string is seen, not blank.
import { en } from "./locales/en.js";

let catalog = en;

export function t(key, params) {
  let text = Object.prototype.hasOwnProperty.call(catalog, key) ? catalog[key]
      : Object.prototype.hasOwnProperty.call(en, key) ? en[key] : key;
  if (params) {
    text = text.replace(/\{(\w+)\}/g, function (whole, name) {
      return Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole;
    });
  }
  return text;
}
