#!/usr/bin/env python3
"""download_peer.py BROWSE DIR: browse download beside Python's http.server.

A small handler on 127.0.0.1 (in the network namespace the test runs in) serves OMA download
descriptors (each checked by xmllint first), a PNG object and records the install notifications
POSTed to it. A good descriptor runs the OTA states through to the end, the object lands in the
image category with the served bytes and the server receives "900 Success"; an object of the
wrong size gives "905", a missing object "954", DDVersion 2.0 "951", a 41-character name "906";
cancelling in the details dialog gives "902"; a descriptor naming a local file is refused. A
notification that meets two network failures (or a 401) is sent again and the object stays;
three failures end the download with 13."""
import http.server
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import threading
import zlib

BROWSE, WORK = sys.argv[1], sys.argv[2]
failed = []
posts = []


def check(what, got, want):
    if got != want:
        failed.append('%s: got %r, want %r' % (what, got, want))


def png(width, height, pixels=None, level=6):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
    line = width * 3
    if pixels is None:
        pixels = b''.join(bytes((x * 7 + y) & 255 for x in range(line)) for y in range(height))
    rows = b''.join(b'\0' + pixels[y * line:(y + 1) * line] for y in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows, level)) + chunk(b'IEND', b''))


OBJECT = png(40, 30)
# A photo of over 2 MB that does not compress: far more than the suite heap holds at once, so
# the download only works when the network reads no faster than the file takes the pieces.
BIG = png(1024, 700, random.Random(7).randbytes(1024 * 3 * 700), 0)


def descriptor(name='Sunset', size=None, uri='/obj.png', version=None, notify='/notify', icon=None,
               total=None):
    if size is None:
        size = len(BIG) if uri == '/big.png' else len(OBJECT)
    parts = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<media xmlns="http://www.openmobilealliance.org/xmlns/dd">',
             '<type>image/png</type>', '<name>%s</name>' % name,
             '<size>%d</size>' % size,
             '<objectURI>%s</objectURI>' % uri, '<vendor>Peer</vendor>']
    if version:
        parts.append('<DDVersion>%s</DDVersion>' % version)
    if notify:
        parts.append('<installNotifyURI>%s</installNotifyURI>' % notify)
    if icon:
        parts.append('<iconURI>%s</iconURI>' % icon)
    parts.append('</media>')
    text = '\n'.join(parts).encode()
    if total:
        # Padded with a description to exactly total bytes.
        pad = total - len(text) - len('<description></description>')
        parts.insert(-1, '<description>%s</description>' % ('d' * (pad - 1)))
        text = '\n'.join(parts).encode()
        assert len(text) == total, len(text)
    return text


DESCRIPTORS = {
    '/ok.dd': descriptor(),
    '/wrongsize.dd': descriptor(size=len(OBJECT) + 1),
    '/missing.dd': descriptor(uri='/absent.png'),
    '/v2.dd': descriptor(version='2.0'),
    '/longname.dd': descriptor(name='N' * 41),
    '/local.dd': descriptor(uri='file:///sys/config'),
    '/cancel.dd': descriptor(),
    '/flaky.dd': descriptor(notify='/flaky'),
    '/auth.dd': descriptor(notify='/auth'),
    '/down.dd': descriptor(notify='/down'),
    '/icon.dd': descriptor(icon='icon.png'),
    '/max.dd': descriptor(total=30720),
    '/huge.dd': descriptor(total=30721),
    '/huge-unannounced.dd': descriptor(total=30721),
    '/big.dd': descriptor(name='Panorama', uri='/big.png'),
}
gets = []
answered = {'/flaky': 0, '/auth': 0, '/down': 0}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def send(self, code, kind, body, length=True):
        self.send_response(code)
        self.send_header('Content-Type', kind)
        if length:
            self.send_header('Content-Length', str(len(body)))
        else:
            self.send_header('Connection', 'close')
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        gets.append(self.path)
        if self.path in DESCRIPTORS:
            self.send(200, 'application/vnd.oma.dd+xml', DESCRIPTORS[self.path],
                      'unannounced' not in self.path)
        elif self.path in ('/obj.png', '/icon.png'):
            self.send(200, 'image/png', OBJECT)
        elif self.path == '/big.png':
            # All of it waits in the kernel's buffers at once, so a reader that does not stop
            # finds far more than it can hold.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 8 << 20)
            self.send(200, 'image/png', BIG)
        else:
            self.send(404, 'text/plain', b'none')

    def do_POST(self):
        n = int(self.headers.get('Content-Length', '0'))
        posts.append((self.path, self.headers.get('Content-Type'), self.rfile.read(n).decode()))
        if self.path in answered:
            answered[self.path] += 1
            if self.path == '/down' or (self.path == '/flaky' and answered[self.path] <= 2):
                # A network failure: the connection closes without an answer.
                self.close_connection = True
                self.connection.shutdown(2)
                return
            if self.path == '/auth' and answered[self.path] == 1:
                self.send(401, 'text/plain', b'who')
                return
        self.send(200, 'text/plain', b'')


def browse(*args):
    out = subprocess.run([BROWSE, 'download'] + list(args), capture_output=True, timeout=120)
    return out.returncode, out.stdout.decode().splitlines(), out.stderr.decode()


def states(lines):
    return [int(l.split()[1]) for l in lines if l.startswith('state ')]


def main():
    if not shutil.which('xmllint'):
        print('skipped: no xmllint')
        return 77
    subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=False)
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    for path, text in DESCRIPTORS.items():
        f = os.path.join(WORK, path[1:])
        with open(f, 'wb') as out:
            out.write(text)
        lint = subprocess.run(['xmllint', '--noout', f], capture_output=True)
        check('xmllint ' + path, lint.returncode, 0)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = 'http://127.0.0.1:%d' % server.server_address[1]

    root = os.path.join(WORK, 'root')
    rc, lines, err = browse('--root', root, '--answer', 'yes', base + '/ok.dd')
    check('ok status', rc, 0)
    check('ok states', states(lines), [1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 10, 11, 15, 16, 17,
                                       18, 19, 20, 21, 22, 23])
    check('ok notify', [l for l in lines if l.startswith('notify ')], ['notify 900 Success'])
    installed = [l.split(' ', 1)[1] for l in lines if l.startswith('installed ')]
    check('ok in the image category', len(installed) == 1 and installed[0].startswith('/Photos/'),
          True)
    if installed:
        with open(root + installed[0], 'rb') as f:
            check('ok bytes', f.read() == OBJECT, True)
    check('ok post', posts, [('/notify', 'text/plain', '900 Success')])
    check('ok details dialog', any(l.startswith('dialog 5 Sunset') for l in lines), True)
    check('ok stderr', err, '')

    for path, line, code in (('/wrongsize.dd', '905 Attribute Mismatch', 4),
                             ('/missing.dd', '954 Loader Error', 10),
                             ('/v2.dd', '951 Invalid DDVersion', 7),
                             ('/longname.dd', '906 Invalid Descriptor', 6),
                             ('/local.dd', '906 Invalid Descriptor', 6)):
        del posts[:]
        rc, lines, err = browse('--answer', 'yes', base + path)
        check(path + ' status', rc, 1)
        check(path + ' result', lines[-1:], ['failed %d %s' % (code, line)])
        check(path + ' post', posts, [('/notify', 'text/plain', line)])
        check(path + ' ends in 24, 23', states(lines)[-2:], [24, 23])
        check(path + ' installs nothing', [l for l in lines if l.startswith('installed')], [])
        check(path + ' leaves no temporary file', err, '')
    # An invalid descriptor never fetches the object.
    rc, lines, err = browse(base + '/v2.dd')
    check('invalid descriptor states', states(lines), [1, 24, 23])

    del posts[:]
    rc, lines, err = browse('--answer', 'no', base + '/cancel.dd')
    check('cancel status', rc, 1)
    check('cancel post', posts, [('/notify', 'text/plain', '902 User Cancelled')])
    check('cancel states', states(lines), [1, 2, 3, 4, 5, 6, 7, 8, 9, 24, 23])
    check('cancel stderr', err, '')

    # Two network failures of the notification are retried; the third succeeds and the object
    # stays. A 401 is retried by the transfer itself.
    for path, count in (('/flaky.dd', 3), ('/auth.dd', 2)):
        del posts[:]
        rc, lines, err = browse('--root', root, path and base + path)
        check(path + ' status', rc, 0)
        check(path + ' posts', [p[2] for p in posts], ['900 Success'] * count)
        installed = [l.split(' ', 1)[1] for l in lines if l.startswith('installed ')]
        check(path + ' installed', len(installed), 1)
        if installed:
            with open(root + installed[0], 'rb') as f:
                check(path + ' bytes', f.read() == OBJECT, True)

    # A 2 MB object under the suite's own heap: the bytes installed are the bytes served.
    del posts[:]
    rc, lines, err = browse('--root', root, base + '/big.dd')
    check('big status', (rc, lines[-1:][0].split()[0] if lines else None), (0, 'installed'))
    check('big post', [p[2] for p in posts], ['900 Success'])
    installed = [l.split(' ', 1)[1] for l in lines if l.startswith('installed ')]
    if installed:
        with open(root + installed[0], 'rb') as f:
            got = f.read()
        check('big bytes', (len(got), got == BIG), (len(BIG), True))
    check('big stderr', err, '')

    # The icon is fetched after the object (resolved against the descriptor's URL); without an
    # iconURI nothing more is fetched.
    del gets[:]
    rc, lines, err = browse(base + '/icon.dd')
    check('icon status', rc, 0)
    check('icon fetches', gets, ['/icon.dd', '/obj.png', '/icon.png'])
    del gets[:]
    rc, lines, err = browse(base + '/ok.dd')
    check('no icon fetches', gets, ['/ok.dd', '/obj.png'])

    # A descriptor of 30720 bytes is read; one byte more is refused, also without a
    # Content-Length, and nothing is reported (there is no descriptor to report to).
    rc, lines, err = browse(base + '/max.dd')
    check('30720 bytes', rc, 0)
    for path in ('/huge.dd', '/huge-unannounced.dd'):
        del posts[:]
        rc, lines, err = browse(base + path)
        check(path, (rc, lines[-1:]), (1, ['failed 1 901 Insufficient Memory']))
        check(path + ' posts', posts, [])

    # A third network failure fails the download with 13: the object goes, nothing more is sent.
    del posts[:]
    rc, lines, err = browse(base + '/down.dd')
    check('down status', (rc, lines[-1:]), (1, ['failed 13 903 Loss of Service']))
    check('down posts', [p[2] for p in posts], ['900 Success'] * 3)
    check('down states', states(lines)[-6:], [20, 21, 20, 21, 24, 23])
    check('down leaves no file', err, '')

    rc, lines, err = browse(base + '/nothing.dd')
    check('no descriptor', rc, 1)
    rc, lines, err = browse('file:///sys/config')
    check('local URL refused', rc, 2)

    server.shutdown()
    for f in failed:
        print('FAIL', f)
    print('%d passed, %d failed' % (1 if not failed else 0, 1 if failed else 0))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
