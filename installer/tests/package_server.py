"""A small HTTP server for the installer tests, on 127.0.0.1.

    package_server.py ROOT

Serves the files below ROOT and prints its port on the first line of
standard output. A path that begins with "/drop/" serves the same file as
without that prefix, but announces its whole length and closes the
connection after half of the body; one that begins with "/auth/" answers
401 with a Basic challenge. Under "/stall-head/" a file's status and headers
are sent and then nothing more; under "/stall-sig/" that happens only to
".minisig" files, the rest is served; under "/silent/" nothing is answered.
A stalled answer keeps its connection open for a minute.
"""

import functools
import http.server
import os
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    DROP = "/drop/"
    AUTH = "/auth/"
    STALL_HEAD = "/stall-head/"
    STALL_SIGNATURE = "/stall-sig/"
    SILENT = "/silent/"
    STALL_SECONDS = 60

    def log_message(self, *args):
        pass

    def stall_after_head(self, path):
        self.send_response(200)
        self.send_header("Content-Length", str(os.path.getsize(path)))
        self.end_headers()
        self.wfile.flush()
        time.sleep(self.STALL_SECONDS)

    def do_GET(self):
        if self.path.startswith(self.SILENT):
            time.sleep(self.STALL_SECONDS)
            return None
        for prefix in (self.STALL_HEAD, self.STALL_SIGNATURE):
            if self.path.startswith(prefix):
                self.path = "/" + self.path[len(prefix):]
                if prefix == self.STALL_HEAD or self.path.endswith(".minisig"):
                    return self.stall_after_head(self.translate_path(self.path))
                return super().do_GET()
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
