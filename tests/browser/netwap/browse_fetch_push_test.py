#!/usr/bin/env python3
"""A push during a fetch through a WAP gateway: a Python gateway on UDP 127.0.0.1:9201 answers
`browse fetch --proxy wsp://127.0.0.1:9201` over a WSP session (ConnectReply, then the Reply of
the Get), and before the Reply it pushes an SI over the session (an unconfirmed Push, a class 0
WTP Invoke). The SI is compiled by libwbxml2's xml2wbxml. browse prints "push
application/vnd.wap.sic", the SI's href and text as the document has them, and still the page.

usage: browse_fetch_push_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

BROWSE = sys.argv[1]
SKIP = 77

SI = """<?xml version="1.0"?>
<!DOCTYPE si PUBLIC "-//WAPFORUM//DTD SI 1.0//EN" "http://www.wapforum.org/DTD/si.dtd">
<si><indication href="http://push.test/news" si-id="7@push.test">Fresh news</indication></si>
"""
DECK = (b'<?xml version="1.0"?><!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
        b'"http://www.wapforum.org/DTD/wml_1.1.xml"><wml><card id="a"><p>The page</p></card></wml>')


def uintvar(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def compiled_si():
    work = tempfile.mkdtemp()
    try:
        src, out = os.path.join(work, "si.xml"), os.path.join(work, "si.wbxml")
        open(src, "w").write(SI)
        subprocess.run(["xml2wbxml", "-o", out, src], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return open(out, "rb").read()
    finally:
        shutil.rmtree(work)


class Gateway(threading.Thread):
    """Answers one session: the Connect, the Get (pushing first), and takes the Disconnect."""

    def __init__(self, si):
        super().__init__(daemon=True)
        self.si = si
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 9201))
        self.sock.settimeout(1.0)
        self.seen = []  # (WTP PDU type, WSP PDU type or None)

    def run(self):
        for _ in range(60):  # a minute at most
            try:
                data, peer = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            kind = (data[0] >> 3) & 0x0F
            wsp = data[4] if kind == 1 and len(data) > 4 else None
            self.seen.append((kind, wsp))
            if kind != 1:
                continue
            tid = (data[1] << 8 | data[2]) | 0x8000
            head = bytes([tid >> 8, tid & 0xFF])
            if wsp == 0x05:  # Disconnect: done
                return
            if wsp == 0x01:  # Connect: ConnectReply, session 1, no capabilities or headers
                self.sock.sendto(b"\x12" + head + b"\x02\x01\x00\x00", peer)
            elif wsp == 0x40:  # Get: first an unconfirmed session Push of the SI, then the Reply
                push = b"\x06\x01\xAE" + self.si  # headers: the content type sic (0x2E)
                self.sock.sendto(b"\x0A\x00\x30\x00" + push, peer)
                reply = b"\x04\x20" + uintvar(1) + b"\x88" + DECK  # 200, text/vnd.wap.wml
                self.sock.sendto(b"\x12" + head + reply, peer)


def main():
    if not shutil.which("xml2wbxml"):
        print("xml2wbxml missing: ./handset setup installs it")
        return SKIP
    if subprocess.run(["ip", "link", "set", "lo", "up"]).returncode != 0:
        print("no loopback of our own")
        return SKIP
    gateway = Gateway(compiled_si())
    gateway.start()
    r = subprocess.run([BROWSE, "fetch", "--proxy", "wsp://127.0.0.1:9201",
                        "http://origin.test/deck.wml"], capture_output=True, text=True, timeout=120)
    gateway.join(timeout=5)
    out = r.stdout
    lines = out.splitlines()
    failures = []
    if r.returncode != 0:
        failures.append("browse exit %d: %s" % (r.returncode, r.stderr))
    if "push application/vnd.wap.sic" not in lines:
        failures.append("no push line")
    si_lines = [l for l in lines if l.startswith("si ")]
    if not any("href=http://push.test/news" in l for l in si_lines):
        failures.append("no SI href in %r" % si_lines)
    if "si text=Fresh news" not in lines:
        failures.append("no SI text in %r" % si_lines)
    if "status 200" not in lines or "The page" not in out:
        failures.append("not the page")
    # The push came before the page's status was printed.
    if "push application/vnd.wap.sic" in lines and "status 200" in lines and \
            lines.index("push application/vnd.wap.sic") > lines.index("status 200"):
        failures.append("the push printed after the page")
    if (1, 0x05) not in gateway.seen:
        failures.append("no Disconnect: %r" % gateway.seen)
    for f in failures:
        print("FAIL:", f)
    if failures:
        print(out)
        print("1 failed")
        return 1
    print("browse prints the session push and the page")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
