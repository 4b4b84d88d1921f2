#!/usr/bin/env python3
"""A file server on 127.0.0.1 for the download tests: serves the folder given
on the command line (over HTTPS when a certificate and key follow), prints its port on the first line of stdout, and
answers two names its own way: "*cut.fxpack" promises more bytes than it
sends and hangs up, "*moved.fxpack" redirects elsewhere."""
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        if self.path.endswith("cut.fxpack") and os.path.isfile(path):
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body) + 1000))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            return
        if self.path.endswith("moved.fxpack"):
            body = b"<html><body>moved</body></html>"
            self.send_response(302)
            self.send_header("Location", "/elsewhere.fxpack")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


def main():
    folder = sys.argv[1]
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    if len(sys.argv) > 3:  # certificate and key: HTTPS
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
