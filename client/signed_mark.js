// The quiet mark of a signed message: it says the sender signed it (S/MIME
// or OpenPGP), not that the signature was checked.
import { t } from "./i18n.js";

var KINDS = { smime: "signed.smime", openpgp: "signed.openpgp" };

export function showSigned(holder, kind) {
  holder.hidden = !KINDS[kind];
  holder.textContent = KINDS[kind] ? t("signed.mark") : "";
  holder.title = KINDS[kind] ? t(KINDS[kind]) : "";
}
