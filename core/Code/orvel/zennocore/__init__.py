"""The Zenno reference Core: request handling, the mail store and its helpers."""
