#!/usr/bin/env python3
"""Serves the browser page's folder on localhost only, each answer with the page's
Content-Security-Policy (the page carries it too, for servers that send none) and
`X-Content-Type-Options: nosniff`. It answers only requests addressed to itself by name
(127.0.0.1 or localhost, with its port): a page of another site whose name was pointed at
this address (DNS rebinding) gets nothing. The page's tests and benchmark also start their
headless Chromium here.

    python3 -m tools.web_server FOLDER [PORT]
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
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def refused(self):
        """Refuses a request whose Host is not this server's own address (a rebound name);
        True when it did."""
        port = self.server.server_address[1]
        if self.headers.get("Host", "").lower() in ("127.0.0.1:%d" % port, "localhost:%d" % port):
            return False
        self.send_error(421, "Misdirected Request", "This server answers only to 127.0.0.1 and localhost.")
        return True

    def do_GET(self):
        if self.requests is not None:
            self.requests.append(self.path)
        if not self.refused():
            super().do_GET()

    def do_HEAD(self):
        if not self.refused():
            super().do_HEAD()

    def log_message(self, format, *args):
        pass


def make_server(folder, port=0, requests=None):
    """A server of `folder` on 127.0.0.1 (port 0: any free one); `requests` collects paths."""
    handler = type("Handler", (PageHandler,), {"requests": requests})
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=folder))


def start_chromium(profile, downloads, width=1200, height=1000, page_events=False):
    """Debian's headless Chromium through Selenium, with a fresh profile folder, downloads
    going to `downloads` without a question, and nothing of its own fetched from the network.
    With `page_events`, the page's DevTools events (its downloads beginning and ending among
    them) are kept for driver.get_log("performance")."""
    import os
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    if page_events:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        options.add_experimental_option("perfLoggingPrefs", {"enableNetwork": False, "enablePage": True})
    arguments = ["--headless=new", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--disable-default-apps", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % (width, height)]
    # Chromium's sandbox refuses to run as root.
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")
    for argument in arguments:
        options.add_argument(argument)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads, "download.prompt_for_download": False,
        "profile.default_content_setting_values.automatic_downloads": 1})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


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
