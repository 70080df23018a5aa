"""A local web server that notes the path of every request and answers each
with an empty 200 (as image/png for .png paths): whatever a page or a mail
loads from it shows in `requests`."""

import http.server
import threading


class RecordingSite:
    """Use as a context manager; `url` is its address, http://127.0.0.1:PORT."""

    def __init__(self):
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type",
                                 "image/png" if self.path.endswith(".png") else "text/plain")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.host = "127.0.0.1:%d" % self.server.server_port
        self.url = "http://" + self.host

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
