"""A small HTTP server for the installer tests, on 127.0.0.1.

    package_server.py ROOT

Serves the files below ROOT and prints its port on the first line of
standard output. A path that begins with "/drop/" serves the same file as
without that prefix, but announces its whole length and closes the
connection after half of the body; one that begins with "/auth/" answers
401 with a Basic challenge.
"""

import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    DROP = "/drop/"
    AUTH = "/auth/"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith(self.AUTH):
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="packages"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if not self.path.startswith(self.DROP):
            return super().do_GET()
        path = self.translate_path("/" + self.path[len(self.DROP):])
        try:
            with open(path, "rb") as f:
                body = f.read()
        except OSError:
            return self.send_error(404)
        self.send_response(200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(2)


def main():
    root = sys.argv[1]
    handler = functools.partial(Handler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
