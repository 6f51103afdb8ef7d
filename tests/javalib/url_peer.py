#!/usr/bin/env python3
"""url_peer.py JRUN CLASSES: the class library's HTTP client under jrun against Python's
http.server: files of several sizes (one of 300,000 seeded bytes), a missing one, a redirect,
a chunked reply and a posted body, each read back with its length and CRC-32 compared with
what the server sent or received."""
import http.server
import os
import random
import subprocess
import sys
import tempfile
import threading
import zlib

CHUNKED = [b'first chunk, ', b'', b'x' * 5000, b' last']


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    posted = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == '/moved':
            self.send_response(301)
            self.send_header('Location', '/small.txt')
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        if self.path == '/chunked':
            self.send_response(200)
            self.send_header('Content-Type', 'application/octet-stream')
            self.send_header('Transfer-Encoding', 'chunked')
            self.end_headers()
            for part in CHUNKED:
                if part:
                    self.wfile.write(b'%x\r\n%s\r\n' % (len(part), part))
            self.wfile.write(b'0\r\n\r\n')
            return
        super().do_GET()

    def do_POST(self):
        body = self.rfile.read(int(self.headers['Content-Length']))
        Handler.posted.append((self.headers['Content-Type'], body))
        reply = b'%d bytes' % len(body)
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


def main():
    jrun, classes = sys.argv[1:3]
    rng = random.Random(7)
    files = {'small.txt': b'hello from the peer\n', 'empty.bin': b'',
             'big.bin': bytes(rng.getrandbits(8) for _ in range(300000))}
    with tempfile.TemporaryDirectory() as root:
        for name, data in files.items():
            with open(os.path.join(root, name), 'wb') as f:
                f.write(data)
        handler = lambda *a, **k: Handler(*a, directory=root, **k)
        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = 'http://127.0.0.1:%d/' % server.server_port
        text = 'n\u00e4me=v\u00e4lue & more'
        args = [base + n for n in files] + [base + 'nothing-here', base + 'moved', base + 'chunked',
                                           'post', base + 'form', text]
        run = subprocess.run([jrun, '-cp', classes, 'UrlPeer'] + args, capture_output=True, timeout=300)
        server.shutdown()
    out = run.stdout.decode('utf-8', 'replace').split('\n')
    chunked = b''.join(CHUNKED)
    expected = ['%s%s 200 %d %d %x %s' % (base, n, len(d), len(d), zlib.crc32(d),
                                          'text/plain' if n.endswith('.txt') else 'application/octet-stream')
                for n, d in files.items()]
    small = files['small.txt']
    reply = b'%d bytes' % len(text.encode())
    expected += [None,
                 '%smoved 200 %d %d %x text/plain' % (base, len(small), len(small), zlib.crc32(small)),
                 '%schunked 200 null %d %x application/octet-stream' % (base, len(chunked), zlib.crc32(chunked)),
                 '%sform 200 %d %d %x text/plain' % (base, len(reply), len(reply), zlib.crc32(reply))]
    failures = []
    if run.returncode != 0:
        failures.append('jrun: ' + run.stderr.decode(errors='replace')[-2000:])
    for i, want in enumerate(expected):
        got = out[i] if i < len(out) else '(none)'
        if want is None:
            if not got.startswith(base + 'nothing-here 404 '):
                failures.append('missing file: ' + got)
        elif got != want:
            failures.append('got  %s\nwant %s' % (got, want))
    if Handler.posted != [('text/plain; charset=utf-8', text.encode())]:
        failures.append('posted %r' % Handler.posted)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
