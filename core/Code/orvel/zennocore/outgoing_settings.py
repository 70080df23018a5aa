"""An account's outgoing server and sender, as account_set takes them: the
defaults follow the incoming server's settings (its user, and the user as the
sender's address when it is one). Without `smtp_host` the account has no
outgoing server: it reads mail, and sending says what is missing."""

from .errors import RequestError
from .netaddr import is_loopback

SMTP_SECURITY = ("tls", "starttls", "none")
SMTP_PORTS = {"tls": 465, "starttls": 587, "none": 25}


def outgoing_settings(args, user):
    """The outgoing columns of an account from account_set's arguments."""
    smtp_host = args.get("smtp_host") or None
    security = args.get("smtp_security") or "tls"
    if security not in SMTP_SECURITY:
        raise RequestError('smtp_security is "tls", "starttls" or "none"')
    if security == "none" and smtp_host and not is_loopback(smtp_host):
        raise RequestError("plain text is only allowed to a loopback host")
    port = args.get("smtp_port", SMTP_PORTS[security])
    if not isinstance(port, int) or isinstance(port, bool) or not 0 < port < 65536:
        raise RequestError("smtp_port must be a number from 1 to 65535")
    from_address = args.get("from_address") or (user if "@" in user else "")
    texts = {"smtp_user": args.get("smtp_user") or user, "from_name": args.get("from_name") or "",
             "from_address": from_address, "signature": args.get("signature") or ""}
    for key, value in texts.items():
        if not isinstance(value, str):
            raise RequestError("%s must be a string" % key)
        if key != "signature" and ("\r" in value or "\n" in value):
            raise RequestError("%s may not hold a line break" % key)
    if from_address and ("@" not in from_address or " " in from_address.strip()):
        raise RequestError("from_address is no address: %s" % from_address)
    return dict(texts, smtp_host=smtp_host, smtp_port=port, smtp_security=security)
