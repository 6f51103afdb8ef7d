#!/usr/bin/env python3
"""An OBEX client written from the IrOBEX packet and header formats, for the handset's OBEX
servers on a serial device (a pty) or a TCP port.

usage: obex_client_peer.py DEVICE|tcp:HOST:PORT SCENARIO [ARG...]

Scenarios:
  checks OUTDIR   Folder Browsing and Object Push against the server's rules (printed as
                  "ok NAME" lines; the first failure exits 1). OUTDIR receives the fetched
                  copies and the listing.
  keeps OUTDIR    The same checks for a store that removes nothing (put-delete is refused
                  and the object stays).
  put SIZE        Object Push of SIZE bytes, printing the seconds it took.
  push NAME FILE TYPE
                  Object Push of the file's bytes under NAME with TYPE, printing the codes of
                  the Connect, the Put and the Disconnect (exit 1 unless all are success).
  serve           The least Object Push server (success for every request), until a
                  Disconnect: the peer of the Put benchmark.
"""
import os
import socket
import struct
import sys
import termios
import time
import tty
import xml.etree.ElementTree as ET

FBS = bytes.fromhex("F9EC7BC4953C11D2984E525400DC9E09")

CONNECT, DISCONNECT, PUT, GET, SETPATH, ABORT = 0x80, 0x81, 0x02, 0x03, 0x85, 0xFF
FINAL = 0x80
CONTINUE, OK, BAD_REQUEST, FORBIDDEN, NOT_FOUND = 0x90, 0xA0, 0xC0, 0xC3, 0xC4
NAME, TYPE, LENGTH, TARGET, BODY, EOB, WHO, CONN_ID = 0x01, 0x42, 0xC3, 0x46, 0x48, 0x49, 0x4A, 0xCB


def unicode_header(hid, text):
    data = text.encode("utf-16-be") + b"\0\0" if text is not None else b""
    return struct.pack(">BH", hid, len(data) + 3) + data


def bytes_header(hid, data):
    return struct.pack(">BH", hid, len(data) + 3) + data


def u32_header(hid, value):
    return struct.pack(">BI", hid, value)


def packet(code, body=b""):
    return struct.pack(">BH", code, len(body) + 3) + body


def parse_headers(data):
    out = {}
    i = 0
    while i < len(data):
        hid = data[i]
        kind = hid >> 6
        if kind in (0, 1):
            (n,) = struct.unpack(">H", data[i + 1:i + 3])
            value = data[i + 3:i + n]
            if kind == 0:
                value = value[:-2].decode("utf-16-be") if value else ""
            i += n
        elif kind == 2:
            value = data[i + 1]
            i += 2
        else:
            (value,) = struct.unpack(">I", data[i + 1:i + 5])
            i += 5
        out.setdefault(hid, value)
    return out


class Link:
    def __init__(self, where):
        if where.startswith("tcp:"):
            _, host, port = where.split(":")
            self.sock = socket.create_connection((host, int(port)), timeout=20)
            self.fd = None
        else:
            self.sock = None
            self.fd = os.open(where, os.O_RDWR | os.O_NOCTTY)
            tty.setraw(self.fd)
            attrs = termios.tcgetattr(self.fd)
            attrs[3] &= ~termios.ECHO
            termios.tcsetattr(self.fd, termios.TCSANOW, attrs)

    def write(self, data):
        if self.sock:
            self.sock.sendall(data)
            return
        while data:
            n = os.write(self.fd, data)
            data = data[n:]

    def read_exact(self, n, timeout=20):
        out = b""
        deadline = time.time() + timeout
        while len(out) < n:
            if time.time() > deadline:
                raise TimeoutError("no response")
            if self.sock:
                chunk = self.sock.recv(n - len(out))
                if not chunk:
                    raise EOFError("closed")
            else:
                import select
                r, _, _ = select.select([self.fd], [], [], 0.5)
                if not r:
                    continue
                chunk = os.read(self.fd, n - len(out))
            out += chunk
        return out

    def request(self, data, connect=False):
        self.write(data)
        head = self.read_exact(3)
        code, length = head[0], struct.unpack(">H", head[1:3])[0]
        rest = self.read_exact(length - 3)
        if connect and code == OK:
            version, flags, maxlen = struct.unpack(">BBH", rest[:4])
            return code, length, parse_headers(rest[4:]), maxlen
        return code, length, parse_headers(rest), None


class Client:
    def __init__(self, link):
        self.link = link
        self.conn_id = None
        self.max = 255
        self.responses = []

    def connect(self, target=None, mine=0x2000):
        hdrs = bytes_header(TARGET, target) if target else b""
        code, _, h, maxlen = self.link.request(
            packet(CONNECT, struct.pack(">BBH", 0x10, 0, mine) + hdrs), connect=True)
        if code == OK:
            self.max = min(maxlen, mine)
            self.conn_id = h.get(CONN_ID)
        return code, h

    def cid(self):
        return u32_header(CONN_ID, self.conn_id) if self.conn_id is not None else b""

    def put(self, name, data, mime=None):
        """Put in packets of at most self.max bytes; (final code, packets sent)."""
        first = self.cid() + unicode_header(NAME, name) + u32_header(LENGTH, len(data))
        if mime:
            first += bytes_header(TYPE, mime.encode() + b"\0")
        at, packets, headers = 0, 0, first
        while True:
            room = self.max - 3 - len(headers) - 3
            chunk = data[at:at + room]
            at += len(chunk)
            last = at >= len(data)
            body = headers + bytes_header(EOB if last else BODY, chunk)
            code, length, _, _ = self.link.request(packet(PUT | (FINAL if last else 0), body))
            self.responses.append(length)
            packets += 1
            headers = b""
            if last or code != CONTINUE:
                return code, packets

    def get(self, name=None, mime=None):
        """(final code, body, largest response length)."""
        hdrs = self.cid()
        if name is not None:
            hdrs += unicode_header(NAME, name)
        if mime:
            hdrs += bytes_header(TYPE, mime.encode() + b"\0")
        data, largest = b"", 0
        req = packet(GET | FINAL, hdrs)
        while True:
            code, length, h, _ = self.link.request(req)
            largest = max(largest, length)
            data += h.get(BODY, b"") + h.get(EOB, b"")
            if code != CONTINUE:
                return code, data, largest
            req = packet(GET | FINAL, self.cid())

    def setpath(self, name=None, backup=False, create=True):
        flags = (1 if backup else 0) | (0 if create else 2)
        hdrs = self.cid() + (unicode_header(NAME, name) if name is not None else b"")
        code, _, _, _ = self.link.request(packet(SETPATH, bytes([flags, 0]) + hdrs))
        return code

    def raw(self, code, body):
        return self.link.request(packet(code, body))[0]

    def disconnect(self):
        return self.link.request(packet(DISCONNECT, self.cid()))[0]


def expect(name, got, want):
    if got != want:
        print("FAIL %s: got %r, expected %r" % (name, got, want), flush=True)
        sys.exit(1)
    print("ok " + name, flush=True)


def checks(link, outdir, removes=True):
    c = Client(link)
    code, h = c.connect(FBS)
    expect("connect with the folder-browsing target", code, OK)
    expect("who names the target", h.get(WHO), FBS)
    expect("a connection id is given", c.conn_id is not None, True)

    payload = bytes((i * 7 + i // 251) & 0xFF for i in range(100 * 1024))
    code, packets = c.put("big.bin", payload)
    expect("put of 100 KB", code, OK)
    expect("put took several packets", packets > 10, True)
    code, data, largest = c.get("big.bin")
    expect("get of the same name", code, OK)
    expect("the same bytes come back", data == payload, True)
    expect("responses within the negotiated size", largest <= c.max, True)
    with open(os.path.join(outdir, "big.bin"), "wb") as f:
        f.write(data)

    code, listing, _ = c.get(mime="x-obex/folder-listing")
    expect("folder listing", code, OK)
    with open(os.path.join(outdir, "listing.xml"), "wb") as f:
        f.write(listing)
    root = ET.fromstring(listing)
    files = {e.get("name"): e.get("size") for e in root.findall("file")}
    expect("the listing names the file with its size", files.get("big.bin"), str(len(payload)))
    expect("no parent folder at the root", root.find("parent-folder"), None)

    expect("setpath up from the root is refused", c.setpath(backup=True), FORBIDDEN)
    expect("setpath .. is refused", c.setpath(".."), FORBIDDEN)
    for bad in ("../x", "/etc/x", "a\\b", "a//b", "sub/../../x"):
        expect("put of %r is refused" % bad, c.put(bad, b"no")[0], FORBIDDEN)
    expect("get of ../big.bin is refused", c.get("../big.bin")[0], FORBIDDEN)

    expect("setpath into a new folder", c.setpath("sub"), OK)
    expect("put inside it", c.put("inner.txt", b"inside")[0], OK)
    code, listing, _ = c.get(mime="x-obex/folder-listing")
    root = ET.fromstring(listing)
    expect("the sub-folder listing has a parent", root.find("parent-folder") is not None, True)
    expect("and the inner file", [e.get("name") for e in root.findall("file")], ["inner.txt"])
    expect("setpath back up", c.setpath(backup=True), OK)
    expect("back up again from the root is refused", c.setpath(backup=True), FORBIDDEN)
    code, listing, _ = c.get(mime="x-obex/folder-listing")
    folders = [e.get("name") for e in ET.fromstring(listing).findall("folder")]
    expect("the root lists the folder", folders, ["sub"])
    expect("setpath without create to a missing folder", c.setpath("nothere", create=False),
           NOT_FOUND)

    # Lengths that do not hold.
    expect("a header running past its packet", c.raw(PUT | FINAL, c.cid() + b"\x01\x00\x40ab"),
           BAD_REQUEST)
    expect("a name of odd length", c.raw(PUT | FINAL, c.cid() + b"\x01\x00\x06\x00a\x00"),
           BAD_REQUEST)
    expect("a name without its terminator",
           c.raw(PUT | FINAL, c.cid() + b"\x01\x00\x07\x00a\x00b"), BAD_REQUEST)
    expect("the server still answers", c.get("big.bin")[0], OK)
    if removes:
        expect("put-delete", c.raw(PUT | FINAL, c.cid() + unicode_header(NAME, "big.bin")), OK)
        expect("the deleted file is gone", c.get("big.bin")[0], NOT_FOUND)
    else:
        expect("put-delete is refused",
               c.raw(PUT | FINAL, c.cid() + unicode_header(NAME, "big.bin")), FORBIDDEN)
        expect("the file stays", c.get("big.bin")[:2], (OK, payload))
    expect("disconnect", c.disconnect(), OK)

    # Object Push: no target, no connection id.
    p = Client(link)
    code, h = p.connect()
    expect("object push connect", code, OK)
    expect("object push has no connection id", p.conn_id, None)
    card = b"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Peer;Python\r\nTEL:+15550100\r\nEND:VCARD\r\n"
    expect("push of a vcard", p.put("peer.vcf", card, "text/x-vcard")[0], OK)
    expect("object push refuses ../", p.put("../peer.vcf", card, "text/x-vcard")[0], FORBIDDEN)
    expect("object push disconnect", p.disconnect(), OK)

    # A small peer packet size: every response fits in 255 bytes.
    s = Client(link)
    code, _ = s.connect(FBS, mine=255)
    expect("connect with 255-byte packets", (code, s.max), (OK, 255))
    code, _ = s.put("small.bin", payload[:3000])
    code, data, largest = s.get("small.bin")
    expect("get in 255-byte packets", (code, data == payload[:3000], largest <= 255),
           (OK, True, True))
    s.disconnect()


def put_bench(link, size):
    c = Client(link)
    code, _ = c.connect()
    if code != OK:
        sys.exit(1)
    data = os.urandom(size)
    start = time.time()
    code, _ = c.put("bench.bin", data)
    elapsed = time.time() - start
    c.disconnect()
    if code != OK:
        sys.exit(1)
    print("%.6f" % elapsed)


def push(link, name, path, mime):
    c = Client(link)
    connected, _ = c.connect()
    put = c.put(name, open(path, "rb").read(), mime)[0] if connected == OK else None
    gone = c.disconnect() if connected == OK else None
    print("push connect %s put %s disconnect %s" % (connected, put, gone))
    if (connected, put, gone) != (OK, OK, OK):
        sys.exit(1)


def serve(link):
    while True:
        head = link.read_exact(3, timeout=60)
        code, length = head[0], struct.unpack(">H", head[1:3])[0]
        link.read_exact(length - 3, timeout=60)
        if code == CONNECT:
            link.write(packet(OK, struct.pack(">BBH", 0x10, 0, 0x2000)))
        elif code == PUT:
            link.write(packet(CONTINUE))
        else:
            link.write(packet(OK))
            if code == DISCONNECT:
                return


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ("-h", "--help") or sys.argv[2] in ("-h", "--help"):
        print(__doc__)
        sys.exit(0 if len(sys.argv) > 1 else 2)
    link = Link(sys.argv[1])
    if sys.argv[2] == "checks":
        checks(link, sys.argv[3])
    elif sys.argv[2] == "keeps":
        checks(link, sys.argv[3], removes=False)
    elif sys.argv[2] == "serve":
        serve(link)
    elif sys.argv[2] == "push" and len(sys.argv) == 6:
        push(link, sys.argv[3], sys.argv[4], sys.argv[5])
    elif sys.argv[2] == "put":
        put_bench(link, int(sys.argv[3]))
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
