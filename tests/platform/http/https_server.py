#!/usr/bin/python3
"""A small HTTPS server on 127.0.0.1 for the HTTP client and update tests.

Usage: https_server.py ROOT CERT KEY   (CERT "-": plain HTTP)
Prints "PORT <n>" once it listens. Serves the files of ROOT, plus:
  /redirect/<path>       302 to /<path>
  /redirect-http/<path>  302 to the same server over plain http
  /chunked/<path>        the file with chunked transfer coding (no Content-Length)
  /short/<path>          announces 34 bytes more than it sends, then closes
  /slow, /slow/<path>    answers after 30 s (time-out and cancel tests)
  /echo                  the request line, headers and body as text
  /html404               404 with an HTML error page
  /empty                 200 with an empty body
"""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self, code, body, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _file(self, rel):
        with open(os.path.join(self.server.root, rel), "rb") as f:
            return f.read()

    def _echo(self, body=b""):
        text = self.requestline.encode() + b"\n" + bytes(self.headers) + body
        self._send(200, text)

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        self._echo(self.rfile.read(n))

    def do_GET(self):
        p = self.path
        if p.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", "/" + p[len("/redirect/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif p.startswith("/redirect-http/"):
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/%s" % (
                self.server.server_address[1], p[len("/redirect-http/"):]))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif p.startswith("/chunked/"):
            data = self._file(p[len("/chunked/"):])
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(data), 1000):
                part = data[i:i + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.write(b"0\r\n\r\n")
        elif p.startswith("/short/"):
            data = self._file(p[len("/short/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(len(data) + 34))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
        elif p == "/slow" or p.startswith("/slow/"):
            time.sleep(30)
            self._send(200, b"late")
        elif p == "/echo":
            self._echo()
        elif p == "/html404":
            self._send(404, b"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n"
                            b"<html><head><title>404 Not Found</title></head>\n"
                            b"<body><h1>Error 404 - Not Found</h1></body></html>\n",
                       [("Content-Type", "text/html")])
        elif p == "/empty":
            self._send(200, b"")
        else:
            super().do_GET()


def main():
    root, cert, key = sys.argv[1:4]
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    httpd.daemon_threads = True
    httpd.root = root
    if cert != "-":
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    os.chdir(root)
    print("PORT %d" % httpd.server_address[1], flush=True)
    httpd.serve_forever()


if __name__ == "__main__":
    main()
