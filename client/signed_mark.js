// The quiet mark of a signed message: it says the sender signed it (S/MIME
// or OpenPGP), not that the signature was checked.
import { t } from "./i18n.js";

function described(kind) {
  if (kind === "smime") return t("signed.smime");
  if (kind === "openpgp") return t("signed.openpgp");
  return "";
}

export function showSigned(holder, kind) {
  var title = described(kind);
  holder.hidden = !title;
  holder.textContent = title ? t("signed.mark") : "";
  holder.title = title;
}
