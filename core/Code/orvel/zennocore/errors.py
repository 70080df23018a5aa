"""The error whose text goes back to the page as it stands."""


class RequestError(Exception):
    """A request that cannot be served."""
