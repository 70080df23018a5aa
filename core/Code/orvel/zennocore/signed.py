"""Whether a message is signed (multipart/signed, RFC 1847): by S/MIME or by
OpenPGP, told by its signature part. Only the mark: nothing is verified. The
signature part is no attachment (partkinds)."""

SIGNATURE_TYPES = {
    "application/pkcs7-signature": "smime",
    "application/x-pkcs7-signature": "smime",
    "application/pgp-signature": "openpgp",
}


def _is_signature(part):
    # The signature is the second part of its multipart/signed.
    number = part["part"]
    return part["type"] in SIGNATURE_TYPES and (number == "2" or number.endswith(".2"))


def signature_kind(parts):
    """"smime", "openpgp" or None for a message's leaf parts."""
    found = next((p for p in parts if _is_signature(p)), None)
    return SIGNATURE_TYPES[found["type"]] if found else None

