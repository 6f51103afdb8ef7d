#!/usr/bin/env python3
"""http_peer.py LOG: an HTTP/1.1 server (Python's http.server) on 127.0.0.1 at a free port for the
suite's HTTP requests. It writes its port to LOG.port and serves until its input closes. Every request it
reads is appended to LOG as lines "request METHOD TARGET", "header NAME: VALUE" for each header
as it came, and "body HEX", so the test compares what arrived with what it sent. Paths:
  /small...   200, text/plain, the bytes of SMALL with a Content-Length
  /chunked    200, the parts of CHUNKED as chunks
  /echo       200, the request's body back, application/octet-stream
  /missing    404 with a short body
  /garbage    bytes that are no HTTP response
  /cut        a Content-Length of 100 and 10 bytes, then the connection closes
  /interim    a 100 Continue, then a 200 whose body ends with the connection
  /auth       401 with a Basic challenge (realm "peer") unless the request brings the
              credentials user:secret
Anything else (a proxy's absolute target included) is answered like /small."""
import http.server
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from http_test_handler import TestHandler  # noqa: E402


class Handler(TestHandler):
    def record(self, body):
        with open(LOG, 'a') as f:
            f.write('request %s %s\n' % (self.command, self.path) +
                    ''.join('header %s: %s\n' % (k, v) for k, v in self.headers.items()) +
                    'body %s\n' % body.hex())

    def other(self, body):
        path = self.path
        if path == '/garbage':
            self.wfile.write(b'SPDY/9 hello\r\n\r\n')
            self.close_connection = True
        elif path == '/interim':
            self.wfile.write(b'HTTP/1.1 100 Continue\r\nX-Early: 1\r\n\r\n'
                             b'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the end')
            self.close_connection = True
        elif path == '/auth':
            if self.headers.get('Authorization') == 'Basic dXNlcjpzZWNyZXQ=':
                self.reply(200, b'welcome')
            else:
                self.send_response(401)
                self.send_header('WWW-Authenticate', 'Basic realm="peer"')
                self.send_header('Content-Length', '6')
                self.end_headers()
                self.wfile.write(b'denied')
        elif path == '/cut':
            self.wfile.write(b'HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789')
            self.close_connection = True
        else:
            TestHandler.other(self, body)

    do_GET = do_POST = do_PUT = do_HEAD = TestHandler.answer


LOG = sys.argv[1]
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
with open(LOG + '.tmp', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(LOG + '.tmp', LOG + '.port')
sys.stdin.read()
server.shutdown()
