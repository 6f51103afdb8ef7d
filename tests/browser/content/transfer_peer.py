#!/usr/bin/env python3
"""transfer_peer.py BROWSE DIR: browse transfer beside Python's http.server and hashlib.

A 1 MB file served by http.server on 127.0.0.1 (in the network namespace the test runs in) goes
into a new file of the image category: the listener sees code 0, several 1 whose sizes add up to
the file, then 2, and the file in /Photos has the server's SHA-256. With --fail-status 27 the
first run is cut after its first write: the transfer starts again (code 0 twice, no 3) and still
completes with the same digest. A local file into a path with --fail-status 500 ends with code
3 and 500 and leaves no file; a missing page ends with 3 and 404; a missing local file and a bad
sink are usage errors, not crashes. `browse content app:` prints the application folder."""
import hashlib
import http.server
import os
import subprocess
import sys
import threading

BROWSE, WORK = sys.argv[1], sys.argv[2]
failed = []


def check(what, got, want):
    if got != want:
        failed.append('%s: got %r, want %r' % (what, got, want))


def browse(*args):
    out = subprocess.run([BROWSE] + list(args), capture_output=True, timeout=300)
    return out.returncode, out.stdout.decode().splitlines(), out.stderr.decode()


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=os.path.join(WORK, 'site'), **kwargs)

    def log_message(self, *args):
        pass


def events(lines):
    return [l for l in lines if l.startswith('event ')]


def codes(lines):
    out = []
    for l in events(lines):
        c = l.split()[1]
        if c == '1' and out and out[-1] == '1':
            continue
        out.append(c)
    return out


def main():
    subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=False)
    site = os.path.join(WORK, 'site')
    os.makedirs(site, exist_ok=True)
    data = os.urandom(1 << 20)
    with open(os.path.join(site, 'holiday.png'), 'wb') as f:
        f.write(data)
    want = 'sha256 ' + hashlib.sha256(data).hexdigest()
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = 'http://127.0.0.1:%d' % server.server_address[1]

    for extra, want_codes in (([], ['0', '1', '2']), (['--fail-status', '27'], ['0', '1', '0', '1', '2'])):
        what = 'url %s' % ' '.join(extra)
        rc, lines, err = browse('transfer', *extra, base + '/holiday.png', 'category:image')
        check(what + ' status', rc, 0)
        check(what + ' id', lines[:1], ['transfer 1'])
        check(what + ' codes', codes(lines), want_codes)
        data_events = [l for l in events(lines) if l.startswith('event 1 ')]
        check(what + ' several writes', len(data_events) > 2, True)
        # After the last start the sizes add up to the file.
        last_start = max(i for i, l in enumerate(lines) if l == 'event 0')
        sizes = [int(l.split()[2]) for l in lines[last_start:] if l.startswith('event 1 ')]
        check(what + ' bytes', sum(sizes), len(data))
        files = [l for l in lines if l.startswith('file ')]
        check(what + ' in the image folder', len(files) == 1 and files[0].startswith('file /Photos/'),
              True)
        check(what + ' digest', [l for l in lines if l.startswith('sha256 ')], [want])
        check(what + ' stderr', err, '')

    rc, lines, err = browse('transfer', base + '/absent.png', 'category:image')
    check('missing page status', rc, 1)
    check('missing page codes', events(lines)[-1:], ['event 3 404'])
    check('missing page no file', [l for l in lines if l.startswith('file ')], [])

    local = os.path.join(WORK, 'local.bin')
    small = os.urandom(10000)
    with open(local, 'wb') as f:
        f.write(small)
    rc, lines, err = browse('transfer', '--chunk', '1000', local, '/Other/copy.bin')
    check('local status', rc, 0)
    check('local codes', codes(lines), ['0', '1', '2'])
    check('local chunks', [l for l in events(lines) if l.startswith('event 1 ')],
          ['event 1 1000'] * 10)
    check('local digest', [l for l in lines if l.startswith(('file', 'sha256'))],
          ['file /Other/copy.bin', 'sha256 ' + hashlib.sha256(small).hexdigest()])
    rc, lines, err = browse('transfer', '--fail-status', '500', local, '/Other/copy.bin')
    check('failed status', rc, 1)
    check('failed codes', codes(lines), ['0', '1', '3'])
    check('failed error', events(lines)[-1:], ['event 3 500'])
    check('failed leaves no file', [l for l in lines if l.startswith('file ')], [])
    rc, lines, err = browse('transfer', local, 'memory')
    check('memory', (rc, [l for l in lines if l.startswith('sha256')]),
          (0, ['sha256 ' + hashlib.sha256(small).hexdigest()]))

    rc, lines, err = browse('transfer', os.path.join(WORK, 'none.bin'), 'memory')
    check('missing source', (rc, 'cannot read' in err), (2, True))
    rc, lines, err = browse('transfer', local, 'nowhere')
    check('bad sink', rc, 2)

    rc, lines, err = browse('content', 'app:')
    check('app folder status', rc, 0)
    doc = '\n'.join(lines)
    check('app folder head', doc.startswith('<?xml version="1.0" ?><folder><title>Applications</title>'),
          True)
    check('app folder end', doc.endswith('</folder>'), True)
    check('app folder browser', '<item src="app:browser">browser</item>' in doc, True)

    server.shutdown()
    for f in failed:
        print('FAIL', f)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
