"""Mail with contents beyond text and files, for the Core's and the window's
tests: an invitation, a forwarded message with a file of its own, signed
mail. Import it as `contents_mail` (CTest puts this folder on PYTHONPATH)."""

import base64

# Cc with names that hold commas inside quotes, and an encoded word.
CC = '"Lee, Ann" <ann@example.org>, =?utf-8?q?Zo=C3=AB?= <zoe@example.org>, "a, b, c" <abc@x.org>'
CC_ADDRESSES = "ann@example.org, zoe@example.org, abc@x.org"

# A binary file inside the forwarded message: every byte value, so that a
# decoding fault shows.
REPORT = bytes(range(256)) * 5

INVITATION = (
    "BEGIN:VCALENDAR\r\nPRODID:-//Example//Calendar//EN\r\nVERSION:2.0\r\nMETHOD:REQUEST\r\n"
    "BEGIN:VEVENT\r\nUID:review-1@example.org\r\n"
    "SUMMARY:Quarterly review\\, with numbers and a title long enough to be \r\n"
    " folded\r\n"
    "LOCATION:Room 4\\; second floor\r\n"
    'ORGANIZER;CN="Lee, Ann":mailto:ann@example.org\r\n'
    "DTSTART;TZID=Europe/Berlin:20260310T143000\r\nDTEND;TZID=Europe/Berlin:20260310T153000\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n")


def invitation_mail(subject="Invitation: Quarterly review", calendar=INVITATION,
                    method="REQUEST"):
    """An invitation as calendars send it: text for people, the calendar
    beside it in a multipart/alternative."""
    return ("From: Ann Lee <ann@example.org>\nTo: bo@example.org\nSubject: %s\n"
            "Date: Sun, 08 Mar 2026 09:00:00 +0000\nMIME-Version: 1.0\n"
            'Content-Type: multipart/alternative; boundary="=_alt"\n\n'
            "--=_alt\nContent-Type: text/plain; charset=utf-8\n\nYou are invited.\n"
            "--=_alt\nContent-Type: text/calendar; charset=utf-8; method=%s\n"
            "Content-Transfer-Encoding: base64\n\n%s--=_alt--\n"
            % (subject, method, base64.encodebytes(calendar.encode()).decode("ascii"))).encode()


def forwarded_mail(subject="Fwd: Budget"):
    """A message forwarded whole: a note, then the original (part 2) with its
    own text (2.1) and a file (2.2)."""
    original = (
        "From: =?utf-8?q?Zo=C3=AB_Caf=C3=A9?= <zoe@cafe.example>\n"
        'To: "Doe, Jo" <jo@example.org>, cy@example.org\nCc: %s\nSubject: Budget\n'
        "Date: Thu, 05 Mar 2026 08:00:00 +0000\nMIME-Version: 1.0\n"
        'Content-Type: multipart/mixed; boundary="=_inner"\n\n'
        "--=_inner\nContent-Type: text/plain; charset=utf-8\n\nThe budget, as promised.\n"
        "--=_inner\nContent-Type: application/octet-stream\n"
        'Content-Disposition: attachment; filename="report.bin"\n'
        "Content-Transfer-Encoding: base64\n\n%s--=_inner--\n"
        % (CC, base64.encodebytes(REPORT).decode("ascii")))
    return ("From: Bo <bo@example.org>\nTo: ann@example.org\nCc: %s\nSubject: %s\n"
            "Date: Mon, 09 Mar 2026 09:00:00 +0000\nMIME-Version: 1.0\n"
            'Content-Type: multipart/mixed; boundary="=_outer"\n\n'
            "--=_outer\nContent-Type: text/plain; charset=utf-8\n\nHere it is.\n"
            "--=_outer\nContent-Type: message/rfc822\nContent-Disposition: inline\n\n%s\n"
            "--=_outer--\n" % (CC, subject, original)).encode()


def forwarded_html_mail(subject="Fwd: Newsletter"):
    """A forwarded message whose body is HTML (with a plain alternative)."""
    original = (
        "From: News <news@example.org>\nTo: ann@example.org\nSubject: Newsletter\n"
        "Date: Wed, 04 Mar 2026 08:00:00 +0000\nMIME-Version: 1.0\n"
        'Content-Type: multipart/alternative; boundary="=_alt"\n\n'
        "--=_alt\nContent-Type: text/plain; charset=utf-8\n\nNews in plain words.\n"
        "--=_alt\nContent-Type: text/html; charset=utf-8\n\n"
        "<p style='color: #c00'>News in <b>bold</b> words.</p>\n--=_alt--\n")
    return ("From: Bo <bo@example.org>\nTo: ann@example.org\nSubject: %s\n"
            "Date: Mon, 09 Mar 2026 10:00:00 +0000\nMIME-Version: 1.0\n"
            'Content-Type: multipart/mixed; boundary="=_outer"\n\n'
            "--=_outer\nContent-Type: text/plain; charset=utf-8\n\nHave a look.\n"
            "--=_outer\nContent-Type: message/rfc822\n\n%s\n--=_outer--\n"
            % (subject, original)).encode()


SIGNATURES = {"smime": ("application/pkcs7-signature", "smime.p7s"),
              "openpgp": ("application/pgp-signature", "signature.asc")}


def signed_mail(kind, subject, files=()):
    """multipart/signed over a multipart/mixed of text and `files` (name,
    bytes); the signature is of no key, since nothing checks it."""
    signature_type, name = SIGNATURES[kind]
    protocol = signature_type if kind == "smime" else "application/pgp-signature"
    inner = "".join(
        "--=_mixed\nContent-Type: application/octet-stream\n"
        'Content-Disposition: attachment; filename="%s"\nContent-Transfer-Encoding: base64\n\n%s'
        % (filename, base64.encodebytes(data).decode("ascii")) for filename, data in files)
    return ("From: Ann Lee <ann@example.org>\nTo: bo@example.org\nSubject: %s\n"
            "Date: Tue, 10 Mar 2026 09:00:00 +0000\nMIME-Version: 1.0\n"
            'Content-Type: multipart/signed; protocol="%s"; micalg=sha-256; boundary="=_signed"\n\n'
            "--=_signed\nContent-Type: multipart/mixed; boundary=\"=_mixed\"\n\n"
            "--=_mixed\nContent-Type: text/plain; charset=utf-8\n\nSigned words.\n%s"
            "--=_mixed--\n\n"
            "--=_signed\nContent-Type: %s; name=\"%s\"\n"
            'Content-Disposition: attachment; filename="%s"\nContent-Transfer-Encoding: base64\n\n'
            "%s\n--=_signed--\n"
            % (subject, protocol, inner, signature_type, name, name,
               base64.b64encode(b"not a real signature").decode())).encode()
