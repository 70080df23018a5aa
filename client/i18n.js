// The window's words: every string a user reads comes from one catalog per
// language, looked up by key. `t("key", {name: value})` fills "{name}" in the
// catalog's text; a key the catalog lacks falls back to English, and a key
// English lacks shows as itself, so a missing string is seen, not blank.
// The language is the desktop's (navigator.languages, which the shell sets
// from LANGUAGE, LC_ALL, LC_MESSAGES and LANG): the first with a catalog.
import { de } from "./locales/de.js";
import { en } from "./locales/en.js";

const catalogs = { en: en, de: de };
const has = Function.prototype.call.bind(Object.prototype.hasOwnProperty);

// "de-AT" takes the catalog "de"; no catalog of the user's languages, English.
export function pickLanguage(wanted) {
  for (const tag of wanted || []) {
    const base = String(tag).toLowerCase().split(/[-_]/)[0];
    if (has(catalogs, base)) return { language: base, locale: String(tag) };
  }
  return { language: "en", locale: "en" };
}

const picked = pickLanguage(navigator.languages && navigator.languages.length
                            ? navigator.languages : [navigator.language]);
let catalog = catalogs[picked.language];
let plurals = new Intl.PluralRules(picked.language);

// The language of the catalog in use, and the locale dates and numbers are
// written in: the user's own tag ("de-AT"), whose catalog is its language's.
export let language = picked.language;
export const locale = picked.locale;

// A benchmark's anchor: the window as it was before the catalogs, its
// built-in English text as the page has it and each string the English one.
export function bare() {
  catalog = en;
  language = "en";
}

export function t(key, params) {
  let text = has(catalog, key) ? catalog[key] : has(en, key) ? en[key] : key;
  if (params) {
    text = text.replace(/\{(\w+)\}/g, function (whole, name) {
      return has(params, name) ? String(params[name]) : whole;
    });
  }
  return text;
}

// A count in words: the catalog holds one key per plural form of its
// language ("list.count.one", "list.count.other"), the form chosen by
// Intl.PluralRules; "{count}" is the number written in the user's locale.
export function tn(key, count, params) {
  let form = key + "." + plurals.select(count);
  if (!has(catalog, form) && !has(en, form)) form = key + ".other";
  return t(form, Object.assign({ count: count.toLocaleString(locale) }, params));
}

// The page's own text: an element's text from data-i18n, its attributes
// from data-i18n-placeholder, -title and -aria-label.
const ATTRIBUTES = [["i18nPlaceholder", "placeholder"], ["i18nTitle", "title"],
                    ["i18nAriaLabel", "aria-label"]];

export function translatePage(root) {
  document.documentElement.lang = language;
  root.querySelectorAll("[data-i18n], [data-i18n-placeholder], [data-i18n-title], " +
                        "[data-i18n-aria-label]").forEach(function (el) {
    if (el.dataset.i18n) el.textContent = t(el.dataset.i18n);
    for (const [data, attribute] of ATTRIBUTES) {
      if (el.dataset[data]) el.setAttribute(attribute, t(el.dataset[data]));
    }
  });
}
