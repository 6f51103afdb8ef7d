#!/usr/bin/env python3
"""request_peer.py BROWSE DIR: browse request against Python's http.server on 127.0.0.1 in the
network namespace the test runs in. Checks: a GET of a 100 KB file byte for byte (the data
events add up to the file), a 404 with its body, a POST echoed with the type the request gave
("application/octet-stream" when none), an error body over 4096 bytes without a Content-Length
(capped), a header line of 9000 bytes (taken whole: the header block stays below the largest
PDU), a name looked up by the host, and a port nothing listens on (the client's code 7)."""
import http.server
import os
import subprocess
import sys
import threading

BROWSE, WORK = sys.argv[1], sys.argv[2]
BIG = os.urandom(100 * 1024)
MISSING = b'not here, but here is why'


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=os.path.join(WORK, 'site'), **kwargs)

    def log_message(self, *args):
        pass

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length') or 0))
        self.send_response(200)
        self.send_header('Content-Type', self.headers.get('Content-Type', 'none'))
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == '/missing':
            self.send_response(404)
            self.send_header('Content-Length', str(len(MISSING)))
            self.end_headers()
            self.wfile.write(MISSING)
        elif self.path == '/big-error':  # no length: the body ends with the connection
            self.send_response(500)
            self.send_header('Connection', 'close')
            self.end_headers()
            self.wfile.write(b'e' * 10000)
            self.close_connection = True
        elif self.path == '/long-header':
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain')
            self.send_header('X-Long', 'l' * 9000)
            self.send_header('Content-Length', '2')
            self.end_headers()
            self.wfile.write(b'ok')
        else:
            super().do_GET()


def browse(*args):
    out = subprocess.run([BROWSE, 'request'] + list(args), capture_output=True, timeout=60)
    return out.returncode, out.stdout.decode(), out.stderr.decode()


def main():
    subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=False)
    os.makedirs(os.path.join(WORK, 'site'), exist_ok=True)
    with open(os.path.join(WORK, 'site', 'big.bin'), 'wb') as f:
        f.write(BIG)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = 'http://127.0.0.1:%d' % server.server_address[1]
    failed = []

    def check(what, got, want):
        if got != want:
            failed.append('%s: got %r, want %r' % (what, got, want))

    saved = os.path.join(WORK, 'saved')
    rc, out, err = browse('--save', saved, base + '/big.bin')
    lines = out.splitlines()
    check('GET status', rc, 0)
    check('GET start', lines[:1], ['start 200'])
    check('GET length header', 'header Content-Length %d' % len(BIG) in lines, True)
    sizes = [int(l.split()[1]) for l in lines if l.startswith('data ')]
    check('GET pieces add up', sum(sizes), len(BIG))
    check('GET end', lines[-2:], ['end', 'state 5'])
    with open(saved, 'rb') as f:
        check('GET bytes', f.read() == BIG, True)

    rc, out, err = browse(base + '/missing')
    check('404', out.splitlines(), ['error 404 %d' % len(MISSING), 'state 4'])

    body = os.path.join(WORK, 'body')
    with open(body, 'wb') as f:
        f.write(b'\x00\x01 posted bytes \xff')
    rc, out, err = browse('--method', 'POST', '--body', body, '--save', saved, base + '/echo')
    lines = out.splitlines()
    check('POST type', 'header Content-Type application/octet-stream' in lines, True)
    with open(saved, 'rb') as f:
        check('POST echo', f.read(), b'\x00\x01 posted bytes \xff')
    # The echo answers with the type of its own making, which only a request taking any type
    # (Accept */*) accepts.
    rc, out, err = browse('--method', 'POST', '--header', 'Content-Type: text/x-mine',
                          '--header', 'Accept: */*', '--body', body, base + '/echo')
    check('POST own type', 'header Content-Type text/x-mine' in out.splitlines(), True)

    rc, out, err = browse(base + '/big-error')
    check('error body capped', out.splitlines(), ['error 500 4096', 'state 4'])
    rc, out, err = browse(base + '/long-header')
    lines = out.splitlines()
    check('long header line', ['header X-Long ' + 'l' * 9000 in lines, lines[-2:]],
          [True, ['end', 'state 5']])
    rc, out, err = browse(base.replace('127.0.0.1', 'localhost') + '/big.bin')
    check('by name', out.splitlines()[-2:], ['end', 'state 5'])
    server.shutdown()
    server.server_close()
    rc, out, err = browse(base + '/big.bin')
    check('refused', out.splitlines(), ['error 7 0', 'state 4'])
    rc, out, err = browse('--method', 'DELETE', base + '/')
    check('unknown method', (rc, out), (2, ''))

    for f in failed:
        print('FAIL', f)
    return 1 if failed else 0


sys.exit(main())
