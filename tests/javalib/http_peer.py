#!/usr/bin/env python3
"""http_peer.py BUILD CLASSES: the browser suite's HTTP requests (Java's WSPRequest) on the booted
image against Python's http.server on the host's side of the USB Ethernet link, in a network
namespace of the test's own (run under unshare -rn): a file, a chunked reply, a posted body sent
back, a HEAD, a missing file, and a request cancelled from its first piece of data. What the server received is compared with what the program
sent, and what the program printed (status, length and CRC-32 of the body) with what the
server sent."""
import http.server
import os
import sys
import threading
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402
from http_test_handler import CHUNKED, MISSING, SMALL, TestHandler  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
IFACE = f"hsh{os.getpid() % 10000}"
HOST = "192.168.254.2"
BODY = bytes((i * 7 + 3) & 255 for i in range(3000))


class Handler(TestHandler):
    received = []

    def record(self, body):
        Handler.received.append((self.command, self.path, list(self.headers.items()), body))

    do_GET = do_POST = do_HEAD = TestHandler.answer


def crc(b):
    return '%x' % zlib.crc32(b)


def main():
    expected = [
        'small started true status 200 ended true bytes %d crc %s error -1 type true' % (len(SMALL), crc(SMALL)),
        'chunked started true status 200 ended true bytes %d crc %s error -1 type false'
        % (len(b''.join(CHUNKED)), crc(b''.join(CHUNKED))),
        'echo started true status 200 ended true bytes %d crc %s error -1 type false' % (len(BODY), crc(BODY)),
        'head started true status 200 ended true bytes 0 crc 0 error -1 type true',
        'missing started true status -1 ended false bytes %d crc %s error 404 type true' % (len(MISSING), crc(MISSING)),
        'cancelled started true calls 2 ended false native 0',
    ]
    host = HOST + ':7010'
    sent = [
        ('GET', '/small.txt', [('Host', host), ('Accept', 'text/plain, */*'),
                               ('X-Wap-Profile', 'http://profile.example/phone.xml'), ('Connection', 'close')], b''),
        ('GET', '/chunked', [('Host', host), ('Connection', 'close')], b''),
        ('POST', '/echo', [('Host', host), ('Content-Type', 'application/octet-stream'),
                           ('Content-Length', '3000'), ('Connection', 'close')], BODY),
        ('HEAD', '/small.txt', [('Host', host), ('Connection', 'close')], b''),
        ('GET', '/missing', [('Host', host), ('Connection', 'close')], b''),
        ('GET', '/chunked', [('Host', host), ('Connection', 'close')], b''),
    ]
    h = BootedHandset(BUILD, "http-boot-")
    h.put_app("http", CLASSES, "HttpPeer", also=("HttpPeer$CancelledOnData",))
    h.start(300)
    failure, transcript, server = None, [], None
    try:
        if not h.wait_log(b"Init: started", 90):
            failure = "the Java side did not start"
        if not failure:
            failure = h.usb_ethernet_up(IFACE, HOST + "/24", transcript)
        if not failure:
            server = http.server.ThreadingHTTPServer((HOST, 7010), Handler)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            if not h.wait_log(b"http: done", 200):
                failure = "the program did not end"
        lines = [l.split("http: ", 1)[1] for l in open(h.logpath, errors="replace").read().splitlines()
                 if "http: " in l]
        transcript += lines
        for want in expected:
            if not failure and want not in lines:
                failure = "missing line " + want
        # The probe connection of the program's wait sends nothing; the requests come in order.
        if not failure and Handler.received != sent:
            failure = "the server received %r" % Handler.received
    finally:
        if server:
            server.shutdown()
        h.stop(failure)
    return verdict("http_peer", failure, transcript)


if __name__ == '__main__':
    sys.exit(main())
