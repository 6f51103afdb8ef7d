#!/usr/bin/env python3
"""Writes seeds of fuzz_wtp_pdu, fuzz_wsp_headers, fuzz_wsp_reply and fuzz_wtls_record from kannel's
WAP gateway and the secure layer's peer of the tests: inside a network namespace of its own (made
with `unshare -rn`) it serves a deck, a large text, a redirect and a missing page over HTTP,
fetches them with `browse fetch --proxy wsp://127.0.0.1:9201`, and the deck once more through
tests/browser/wtls/wtls_peer.py relaying on 9203 to the gateway (`--proxy wsps://127.0.0.1:9203`),
while tshark captures the loopback. It keeps what the peers sent: each WTP datagram of the
gateway as it came (acks, Results, segmented Results) for fuzz_wtp_pdu, each WSP Reply's header
list (behind its content type) for fuzz_wsp_headers, each Reply as the WSP agent hands it on (a
reply head and its bytes) for fuzz_wsp_reply, and the secure peer's datagrams for
fuzz_wtls_record.

usage: make_wap_seeds.py BROWSE SEEDS_DIR
"""
import hashlib
import http.server
import importlib.util
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "kannel_gateway", os.path.join(HERE, "..", "support", "kannel_gateway.py"))
gateway = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gateway)

DECK = b"""<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml><card id="a" title="Seed"><p>A deck <b>bold</b> <a href="#b">next</a></p></card>
<card id="b"><p>Second card</p></card></wml>
"""
LARGE = b"".join(b"line %05d of a text long enough to be segmented\n" % i for i in range(120))


class Origin(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send(self, status, kind, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "max-age=60")
        self.send_header("Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.endswith("/deck.wml"):
            self.send(200, "text/vnd.wap.wml; charset=utf-8", DECK, [("Set-Cookie", "s=1; Path=/")])
        elif self.path.endswith("/large.txt"):
            self.send(200, "text/plain", LARGE, [("ETag", '"large-1"')])
        elif self.path.endswith("/moved"):
            self.send(302, "text/plain", b"moved", [("Location", "/deck.wml")])
        else:
            self.send(404, "text/html", b"<html><body>no such page</body></html>")


def uintvar(data, at):
    value = 0
    for _ in range(5):
        b = data[at]
        at += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, at
    raise ValueError("uintvar too long")


def wsp_reply(datagram):
    """The status, the content type with the headers and the data of a WSP Reply carried by a
    WTP Result (or the first segment of one), or None."""
    kind = (datagram[0] >> 3) & 0x0F
    if kind not in (2, 3) or len(datagram) < 4:
        return None
    at = 3
    con = datagram[0] & 0x80
    while con:  # TPIs: long ones have bit 2 set and a length byte
        tpi = datagram[at]
        con = tpi & 0x80
        at += (2 + datagram[at + 1]) if tpi & 0x04 else 1 + (tpi & 0x03)
    if datagram[at] != 0x04:  # Reply
        return None
    length, start = uintvar(datagram, at + 2)
    return datagram[at + 1], datagram[start:start + length], datagram[start + length:]


def content_type_length(block):
    first = block[0]
    if first >= 0x80:  # a short integer
        return 1
    if first < 0x1F:  # a value length
        return 1 + first
    if first == 0x1F:  # a length quote and a uintvar
        length, at = uintvar(block, 1)
        return at + length
    return block.index(0) + 1  # a text


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    browse, seeds = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if os.environ.get("MAKE_WAP_SEEDS_INSIDE") != "1":
        env = dict(os.environ, MAKE_WAP_SEEDS_INSIDE="1")
        return subprocess.run(["unshare", "-rn", sys.executable, __file__, browse, seeds],
                              env=env).returncode
    if gateway.missing() or not shutil.which("tshark"):
        print("kannel's bearerbox and wapbox and tshark are needed")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    work = tempfile.mkdtemp(prefix="wap-seeds-")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Origin)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    pcap = os.path.join(work, "wap.pcap")
    tlog = open(os.path.join(work, "tshark.out"), "w")
    tshark = subprocess.Popen(["tshark", "-i", "lo", "-w", pcap], stdout=tlog, stderr=subprocess.STDOUT)
    for _ in range(100):
        with open(os.path.join(work, "tshark.out")) as f:
            if "Capture started" in f.read():
                break
        time.sleep(0.1)
    kannel = gateway.Gateway(work)
    # The secure layer's peer of the tests (certificates signed by openssl) in front of the
    # gateway, on the secure port.
    relay = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "browser", "wtls", "wtls_peer.py"),
                              "relay", "9203", work, "9201"], stdout=subprocess.PIPE, text=True)
    try:
        for path in ("/deck.wml", "/large.txt", "/moved", "/missing"):
            subprocess.run([browse, "fetch", "--proxy", "wsp://127.0.0.1:9201", base + path],
                           capture_output=True, timeout=120)
        if relay.stdout.readline().strip() == "ready":
            subprocess.run([browse, "fetch", "--proxy", "wsps://127.0.0.1:9203", base + "/deck.wml"],
                           capture_output=True, timeout=120)
    finally:
        relay.kill()
        relay.wait()
        kannel.stop()
        server.shutdown()
        time.sleep(1)
        tshark.send_signal(signal.SIGINT)
        tshark.wait(timeout=30)
    out = subprocess.run(["tshark", "-r", pcap, "-Y", "udp.srcport == 9203", "-T", "fields",
                          "-e", "udp.payload"], capture_output=True, text=True, check=True).stdout
    secure = [bytes.fromhex(line.strip()) for line in out.split("\n") if line.strip()]
    out = subprocess.run(["tshark", "-r", pcap, "-Y", "udp.srcport == 9201", "-T", "fields",
                          "-e", "udp.payload"], capture_output=True, text=True, check=True).stdout
    datagrams = [bytes.fromhex(line.strip()) for line in out.split("\n") if line.strip()]
    written = {"fuzz_wtp_pdu": 0, "fuzz_wsp_headers": 0, "fuzz_wsp_reply": 0, "fuzz_wtls_record": 0}

    def write(target, data, source="kannel"):
        folder = os.path.join(seeds, target)
        os.makedirs(folder, exist_ok=True)
        name = source + "-" + hashlib.sha1(data).hexdigest()[:12]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        written[target] += 1

    for d in sorted(set(datagrams)):
        write("fuzz_wtp_pdu", d)
        reply = wsp_reply(d)
        if not reply:
            continue
        status, headers, body = reply
        ctype = content_type_length(headers)
        # The header list behind the content type, which the target walks from its first byte.
        write("fuzz_wsp_headers", headers[ctype:])
        # The reply as the WSP agent hands it to the request manager: a head (the request's
        # word, type, status, total, and the offsets of the content type, headers and data in
        # the bytes behind it), then the bytes. A Result that is a whole message (its last
        # packet bit set on a first packet) is one whole reply, else the first of its groups.
        whole = d[0] & 0x02 and (d[0] >> 3) & 0x0F == 2
        head = struct.pack("<IBBHi6H", 0x1234, 6 if whole else 23, status, 0,
                           len(body) if whole else -1, 0, ctype, ctype, len(headers) - ctype,
                           len(headers), len(body))
        write("fuzz_wsp_reply", head + headers + body)
    # The secure peer's datagrams (its handshake, an anonymous key exchange as browse asks, and
    # its records): the handshake flight after a ClientHello (the target's first byte 0), the
    # whole exchange as one run (split at FF FF FF), and the records after the handshake on a
    # connection with keys set (first byte 1).
    if secure:
        write("fuzz_wtls_record", b"\x00" + secure[0], "wtlspeer")
        write("fuzz_wtls_record", b"\x00" + b"\xff\xff\xff".join(secure), "wtlspeer")
        if len(secure) > 1:
            write("fuzz_wtls_record", b"\x01" + b"\xff\xff\xff".join(secure[1:]), "wtlspeer")
    shutil.rmtree(work, ignore_errors=True)
    print(" ".join(f"{k} {v}" for k, v in written.items()))
    return 0 if all(written.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
