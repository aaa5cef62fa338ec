"""A folder served over HTTP on 127.0.0.1, for the web page's tests and its
bench: quietly, and WebAssembly as application/wasm, which a browser needs
to compile the code as it comes."""
import functools
import http.server
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *arguments):
        pass


def serve(folder, handler=QuietHandler):
    """A server of `folder` on a port of its own, running until its
    shutdown(); its base address is http://127.0.0.1:{server_address[1]}/."""
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=folder))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd
