#!/usr/bin/env python3
"""Loopback HTTP server for the http family's tests. Prints its port, then serves:
/status/N  empty answer with status N       /empty      200 with an empty body
/echo      the request as JSON              /redirect/N N redirects, then /echo
/to?url=U  302 to U                         /slow       one chunk, then waits 30 s
/hang      waits 30 s before answering      /big?n=N    N bytes of a repeating pattern
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        parts = url.path.strip("/").split("/")
        if parts[0] == "status":
            return self.answer(int(parts[1]))
        if parts[0] == "empty":
            return self.answer(200)
        if parts[0] == "redirect":
            n = int(parts[1])
            target = "/echo" if n == 0 else "/redirect/%d" % (n - 1)
            return self.answer(302, headers=[("Location", target)])
        if parts[0] == "to":
            return self.answer(302, headers=[("Location", query["url"][0])])
        if parts[0] == "slow":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.write(b"first")
            self.wfile.flush()
            time.sleep(30)
            return
        if parts[0] == "hang":
            time.sleep(30)
            return self.answer(200)
        if parts[0] == "big":
            n = int(query["n"][0])
            pattern = bytes(range(256))
            return self.answer(200, (pattern * (n // 256 + 1))[:n])
        echo = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("latin-1"),
        }
        self.answer(200, json.dumps(echo).encode(), [("Content-Type", "application/json"),
                                                       ("X-Test", "yes")])

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = handle_any


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
