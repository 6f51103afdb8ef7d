"""The HTTP/1.1 answers the HTTP tests' servers (Python's http.server) give, each request
handed to record() first (its method, target, headers as they came and body), so a test
compares what arrived with what it sent. Paths:
  /chunked    200, the parts of CHUNKED as chunks
  /echo       200, the request's body back, application/octet-stream
  /missing    404 with the body MISSING
Anything else goes to other(), which answers 200, text/plain, the bytes of SMALL with a
Content-Length."""
import http.server

SMALL = b'hello from the peer\n'
CHUNKED = [b'first chunk, ', b'x' * 5000, b' last']
MISSING = b'not here'


class TestHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def record(self, body):
        """Keeps what the request brought (self.command, self.path, self.headers, body)."""

    def reply(self, status, body, kind='text/plain'):
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def other(self, body):
        self.reply(200, SMALL)

    def answer(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length) if length else b''
        self.record(body)
        if self.path == '/chunked':
            self.send_response(200)
            self.send_header('Transfer-Encoding', 'chunked')
            self.end_headers()
            for part in CHUNKED:
                self.wfile.write(b'%x\r\n%s\r\n' % (len(part), part))
            self.wfile.write(b'0\r\n\r\n')
        elif self.path == '/echo':
            self.reply(200, body, 'application/octet-stream')
        elif self.path == '/missing':
            self.reply(404, MISSING)
        else:
            self.other(body)
