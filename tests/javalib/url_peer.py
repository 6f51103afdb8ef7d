#!/usr/bin/env python3
"""url_peer.py BUILD CLASSES: the class library's HTTP client on the booted image against
Python's http.server on the host's side of the USB Ethernet link, in a network namespace of the
test's own (run under unshare -rn): files of several sizes (one of 300,000 seeded bytes), a
missing one, a redirect, a chunked reply and a posted body, each read back with its length and
CRC-32 compared with what the server sent or received."""
import http.server
import os
import random
import sys
import tempfile
import threading
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
IFACE = f"hsu{os.getpid() % 10000}"
HOST = "192.168.254.2"
CHUNKED = [b'first chunk, ', b'x' * 5000, b' last']
TEXT = 'n\u00e4me=v\u00e4lue & more'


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


def expected(files):
    lines = ['%s 200 %d %d %x %s /%s' % (n, len(d), len(d), zlib.crc32(d),
                                        'text/plain' if n.endswith('.txt') else 'application/octet-stream', n)
             for n, d in files.items()]
    small, chunked = files['small.txt'], b''.join(CHUNKED)
    reply = b'%d bytes' % len(TEXT.encode())
    lines += ['nothing-here 404 ',
              'moved 200 %d %d %x text/plain /small.txt' % (len(small), len(small), zlib.crc32(small)),
              'chunked 200 null %d %x application/octet-stream /chunked' % (len(chunked), zlib.crc32(chunked)),
              'form 200 %d %d %x text/plain /form' % (len(reply), len(reply), zlib.crc32(reply))]
    return lines


def main():
    rng = random.Random(7)
    files = {'small.txt': b'hello from the peer\n', 'empty.bin': b'',
             'big.bin': bytes(rng.getrandbits(8) for _ in range(300000))}
    h = BootedHandset(BUILD, "url-boot-")
    h.put_app("url", CLASSES, "UrlPeer")
    h.start(300)
    failure, transcript, server = None, [], None
    root = tempfile.TemporaryDirectory()
    try:
        for name, data in files.items():
            with open(os.path.join(root.name, name), 'wb') as f:
                f.write(data)
        if not h.wait_log(b"Init: started", 90):
            failure = "the Java side did not start"
        if not failure:
            failure = h.usb_ethernet_up(IFACE, HOST + "/24", transcript)
        if not failure:
            handler = lambda *a, **k: Handler(*a, directory=root.name, **k)
            server = http.server.ThreadingHTTPServer((HOST, 7008), handler)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            if not h.wait_log(b"url: done", 200):
                failure = "the program did not end"
        lines = [l.split("url: ", 1)[1] for l in open(h.logpath, errors="replace").read().splitlines()
                 if "url: " in l]
        transcript += lines
        for want in expected(files):
            if not failure and not any(l.startswith(want) for l in lines):
                failure = "missing line " + want
        if not failure and not any(l.startswith("interfaces") and " 192.168.254.1 " in l and l.endswith(" own true")
                                   for l in lines):
            failure = "the handset's interface is not listed"
        if not failure and Handler.posted != [('text/plain; charset=utf-8', TEXT.encode())]:
            failure = "posted %r" % Handler.posted
    finally:
        if server:
            server.shutdown()
        root.cleanup()
        h.stop(failure)
    return verdict("url_peer", failure, transcript)


if __name__ == '__main__':
    sys.exit(main())
