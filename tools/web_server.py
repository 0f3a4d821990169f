#!/usr/bin/env python3
"""Serves the browser page's folder on localhost only, each answer with the page's
Content-Security-Policy (the page carries it too, for servers that send none).

    web_server.py FOLDER [PORT]
"""
import functools
import http.server
import sys

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; object-src 'none'; "
          "base-uri 'none'; form-action 'none'")


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}
    requests = None  # a list that collects each request's path, when set

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        if self.requests is not None:
            self.requests.append(self.path)
        super().do_GET()

    def log_message(self, format, *args):
        pass


def make_server(folder, port=0, requests=None):
    """A server of `folder` on 127.0.0.1 (port 0: any free one); `requests` collects paths."""
    handler = type("Handler", (PageHandler,), {"requests": requests})
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=folder))


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8037
    server = make_server(folder, port)
    print(f"The page is at http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
