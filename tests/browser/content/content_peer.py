#!/usr/bin/env python3
"""content_peer.py BROWSE DIR files|url: browse content beside Python's hashlib.

files: files of 0, 1, 1023, 1024, 1025 and 300,000 random bytes read through the file source
into a memory sink with chunk sizes 1, 100 and 4096 (and none): the digest is hashlib's, the
writes add up to the file and none is empty or larger than the chunk; a seek script on the
seekable source gives the positions and bytes Python's own seeks and reads give; a missing
file is an error, not a crash.
url: the same files fetched from Python's http.server on 127.0.0.1 (in the network namespace
the test runs in) give the same digests; a missing page ends with the sink's error 404."""
import hashlib
import http.server
import os
import subprocess
import sys
import threading

BROWSE, WORK, MODE = sys.argv[1], sys.argv[2], sys.argv[3]
SIZES = [0, 1, 1023, 1024, 1025, 300000]
CHUNKS = [1, 100, 4096]
failed = []


def check(what, got, want):
    if got != want:
        failed.append('%s: got %r, want %r' % (what, got, want))


def browse(*args):
    out = subprocess.run([BROWSE, 'content'] + list(args), capture_output=True, timeout=300)
    return out.returncode, out.stdout.decode().splitlines(), out.stderr.decode()


def digest(data):
    return hashlib.sha256(data).hexdigest()


def check_delivery(what, lines, data, chunk):
    writes = [int(l.split()[1]) for l in lines if l.startswith('write ')]
    others = [l for l in lines if not l.startswith('write ')]
    check(what + ' calls', [l for l in others if not l.startswith(('type', 'caps', 'sha256'))],
          ['start', 'end'])
    check(what + ' digest', [l for l in others if l.startswith('sha256')],
          ['sha256 ' + digest(data)])
    check(what + ' bytes', sum(writes), len(data))
    if any(w <= 0 for w in writes):
        failed.append(what + ': an empty write')
    if chunk and any(w > chunk for w in writes):
        failed.append('%s: a write over the chunk %d: %d' % (what, chunk, max(writes)))


def files():
    made = {}
    for size in SIZES:
        data = os.urandom(size)
        path = os.path.join(WORK, 'f%d.bin' % size)
        with open(path, 'wb') as f:
            f.write(data)
        made[size] = (path, data)
    for size, (path, data) in made.items():
        for chunk in CHUNKS + [0]:
            args = [path] if chunk == 0 else ['--chunk', str(chunk), path]
            rc, lines, err = browse(*args)
            what = 'file %d chunk %d' % (size, chunk)
            check(what + ' status', rc, 0)
            check(what + ' head', lines[:2], ['type -', 'caps 3'])
            check_delivery(what, lines, data, chunk)
    # The seekable source against Python's seeks and reads of the same file.
    path, data = made[1025]
    steps = ['s4:0', 'r20', 'r2000', 'r5', 's-2:2', 'r9', 's0:3', 's-1:0', 's1026:0', 's1025:0',
             'r1', 's-1025:1', 'r3']
    rc, lines, err = browse('--seek', ' '.join(steps), path)
    check('seek status', rc, 0)
    want, pos = [], 0
    for step in steps:
        if step[0] == 's':
            off, whence = (int(x) for x in step[1:].split(':'))
            base = {0: 0, 1: pos, 2: len(data)}.get(whence)
            new = -1 if base is None or not 0 <= base + off <= len(data) else base + off
            if new >= 0:
                pos = new
            want.append('seek %d %d = %d' % (off, whence, new))
        else:
            n = int(step[1:])
            got = data[pos:pos + n]
            pos += len(got)
            want.append('read %d = %d sha256 %s' % (n, len(got), digest(got)))
    check('seek steps', lines[2:], want)
    rc, lines, err = browse(os.path.join(WORK, 'absent.bin'))
    check('missing file status', rc, 2)
    check('missing file message', 'cannot read' in err, True)
    rc, lines, err = browse('--seek', 'x1', path)
    check('bad script status', rc, 2)


AGENTS = set()  # the User-Agent values the server was sent


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def do_GET(self):
        AGENTS.add(self.headers.get('User-Agent', '-'))
        super().do_GET()

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=os.path.join(WORK, 'site'), **kwargs)

    def log_message(self, *args):
        pass


def url():
    subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=False)
    site = os.path.join(WORK, 'site')
    os.makedirs(site, exist_ok=True)
    made = {}
    for size in SIZES:
        data = os.urandom(size)
        with open(os.path.join(site, 'f%d.bin' % size), 'wb') as f:
            f.write(data)
        made[size] = data
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = 'http://127.0.0.1:%d' % server.server_address[1]
    for size, data in made.items():
        for chunk in [100, 4096]:
            rc, lines, err = browse('--chunk', str(chunk), '%s/f%d.bin' % (base, size))
            what = 'url %d chunk %d' % (size, chunk)
            check(what + ' status', rc, 0)
            check(what + ' head', lines[:2], ['type application/octet-stream', 'caps 1'])
            check(what + ' digest', [l for l in lines if l.startswith('sha256')],
                  ['sha256 ' + digest(data)])
            writes = [int(l.split()[1]) for l in lines if l.startswith('write ')]
            check(what + ' bytes', sum(writes), size)
            check(what + ' end', 'end' in lines, True)
    rc, lines, err = browse(base + '/absent.bin')
    check('missing page', [l for l in lines if l.startswith('error')], ['error 404'])
    # The fetches went over the request manager's road, which names the device in every request.
    check('user agent', '-' in AGENTS or not AGENTS, False)
    server.shutdown()


def main():
    os.makedirs(WORK, exist_ok=True)
    files() if MODE == 'files' else url()
    for f in failed:
        print('FAIL', f)
    print('%s: %s' % (MODE, 'failed' if failed else 'all checks passed'))
    return 1 if failed else 0


sys.exit(main())
