#!/usr/bin/env python3
"""Pages through a real WAP gateway: kannel's bearerbox and wapbox on 127.0.0.1 with a Python
origin, fetched by `browse fetch --proxy wsp://127.0.0.1:9201` over a WSP session.

- A deck: status 200 and the tree of the WMLC the gateway compiled, equal (as parsed XML) to
  the tree wbxml2xml reads from the same bytes.
- A missing page: status 404.
- A form POST: the origin gets the body byte for byte and echoes it back; an echo of 20000
  bytes comes back in segment groups, joined by the request road byte for byte.
- Cache-Control, Accept-Charset and a custom header reach the origin as they were sent.
- tshark decodes our Connect, Get and Post as WTP/WSP with no malformed mark, and the Connect
  carries no code page 16 header (the gateway does not take that page).
- The wapbox restarted between two fetches: the second is served by a new session.
- Three gateway addresses of which the first two are silent: the Connect goes to each in turn
  (each waits out the request limit) and the page comes from the third.

usage: wsp_kannel_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import http.server
import importlib.util
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

BROWSE = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("wbxml_peer", os.path.join(HERE, "..", "wbxml", "wbxml_peer_test.py"))
peer = importlib.util.module_from_spec(spec)
spec.loader.exec_module(peer)
spec = importlib.util.spec_from_file_location("kannel_gateway", os.path.join(HERE, "..", "..", "support",
                                                                             "kannel_gateway.py"))
gateway = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gateway)

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" "http://www.wapforum.org/DTD/wml_1.1.xml">
<wml><card id="a" title="Peer"><p>Hello from the origin <b>bold</b></p>
<p><a href="#b">next</a></p></card><card id="b"><p>Second card</p></card></wml>
"""

SEEN = []  # the request headers the origin saw, one dict a request


class Origin(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def note(self, body=b""):
        SEEN.append({"path": self.path, "method": self.command,
                     "headers": {k.lower(): v for k, v in self.headers.items()}, "body": body.hex()})

    def do_GET(self):
        self.note()
        if self.path.endswith("/deck.wml"):
            data = DECK.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/vnd.wap.wml")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        else:
            self.send_response(404)
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            self.wfile.write(b"no such page")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.note(body)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def address_text(port):
    # length | 0xC0, length, bearer, port, the IPv4 address, in hexadecimal
    return "c40400%04x7f000001" % port


def fetch(url, *extra):
    return subprocess.run([BROWSE, "fetch", "--proxy", "wsp://127.0.0.1:9201", *extra, url],
                          capture_output=True, timeout=120)


def lines_of(out):
    return out.decode(errors="replace").split("\n")


def main():
    if gateway.missing():
        print(f"skipped: {gateway.missing()} missing (./handset setup installs kannel)")
        return 77
    if not shutil.which("wbxml2xml"):
        print("skipped: wbxml2xml (libwbxml2-utils) is not installed")
        return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp(prefix="wsp-kannel-")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Origin)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    tshark = None
    pcap = os.path.join(work, "wsp.pcap")
    if shutil.which("tshark"):
        tlog = open(os.path.join(work, "tshark.out"), "w")
        tshark = subprocess.Popen(["tshark", "-i", "lo", "-w", pcap], stdout=tlog, stderr=subprocess.STDOUT)
        for _ in range(100):
            with open(os.path.join(work, "tshark.out")) as f:
                if "Capture started" in f.read():
                    break
            time.sleep(0.1)
    kannel = gateway.Gateway(work)
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL", what)

    try:
        # The gateway's boxes take a moment to meet: the first fetch is tried a few times.
        for _ in range(10):
            got = fetch(base + "/deck.wml", "--compiled", os.path.join(work, "deck.wmlc"))
            if got.returncode == 0:
                break
            time.sleep(1)
        out = lines_of(got.stdout)
        check(got.returncode == 0 and out[0] == "status 200", f"deck: {got.returncode} {out[:3]} {got.stderr[-300:]!r}")
        check("header Content-Type: application/vnd.wap.wmlc" in out, f"deck content type: {out[:6]}")
        if got.returncode == 0 and "tree" in out:
            tree = "\n".join(out[out.index("tree") + 1:])
            ours = peer.canon(peer.parse_ours(tree), root=True)
            xml_out = os.path.join(work, "deck.xml")
            subprocess.run(["wbxml2xml", "-o", xml_out, os.path.join(work, "deck.wmlc")], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(xml_out, "rb") as f:
                theirs = peer.canon(ET.fromstring(re.sub(rb"<!DOCTYPE[^>]*>", b"", f.read())), root=True)
            check(peer.first_difference(ours, theirs) is None,
                  f"deck tree: {peer.first_difference(ours, theirs)}")
        else:
            check(False, "deck: no tree")

        got = fetch(base + "/missing.wml")
        check(got.returncode == 0 and lines_of(got.stdout)[0] == "status 404", f"missing: {got.stdout[:80]!r}")

        form = os.path.join(work, "form.txt")
        body = b"name=J%C3%B6rg&text=a+b%26c&bytes=" + bytes(range(0x21, 0x7f)).replace(b"&", b"").replace(b"=", b"")
        with open(form, "wb") as f:
            f.write(body)
        got = fetch(base + "/echo", "--post", form)
        out = got.stdout
        check(got.returncode == 0 and out.startswith(b"status 200\n"), f"post: {out[:80]!r} {got.stderr[-200:]!r}")
        marker = b"body %d\n" % len(body)
        check(marker in out and out.split(marker, 1)[1] == body, f"post echo: {out[-200:]!r}")
        posted = [s for s in SEEN if s["method"] == "POST"]
        check(posted and bytes.fromhex(posted[-1]["body"]) == body, "post body at the origin")

        # A reply larger than one message: the gateway sends it in segment groups, which the
        # request road joins into the response byte for byte.
        big = bytes((i * 7 + 3) % 26 + 97 for i in range(20000))
        with open(form, "wb") as f:
            f.write(big)
        got = fetch(base + "/echo", "--post", form)
        marker = b"body %d\n" % len(big)
        check(got.returncode == 0 and marker in got.stdout and got.stdout.split(marker, 1)[1] == big,
              f"segmented echo: {got.stdout[:80]!r} {got.stderr[-200:]!r}")

        SEEN.clear()
        got = fetch(base + "/deck.wml", "--header", "Cache-Control: no-cache", "--header",
                    "Accept-Charset: utf-8", "--header", "X-Handset-Test: forty two")
        check(got.returncode == 0, f"headers fetch: {got.stderr[-200:]!r}")
        seen = SEEN[-1]["headers"] if SEEN else {}
        check(seen.get("cache-control") == "no-cache", f"Cache-Control at the origin: {seen}")
        check("utf-8" in seen.get("accept-charset", ""), f"Accept-Charset at the origin: {seen}")
        check(seen.get("x-handset-test") == "forty two", f"custom header at the origin: {seen}")

        # The wapbox goes away and comes back between two fetches: a new session serves the second.
        kannel.stop_wapbox()
        kannel.start_wapbox()
        for _ in range(5):
            got = fetch(base + "/deck.wml")
            if got.returncode == 0:
                break
            time.sleep(1)
        check(got.returncode == 0 and lines_of(got.stdout)[0] == "status 200", f"after the restart: {got.stderr[-200:]!r}")

        silent = []
        for port in (9301, 9302):
            u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            u.bind(("127.0.0.1", port))
            u.setblocking(False)
            silent.append(u)
        conf = os.path.join(work, "three.conf")
        with open(conf, "w") as f:
            f.write("phone:napdef..0.maxrequesttime 2\n")
            for i, port in enumerate((9301, 9302, 9201)):
                f.write(f"browser:pxlogical..0.pxphysical..0.address..{i}.wdp {address_text(port)}\n")
        started = time.time()
        got = fetch(base + "/deck.wml", "--config", conf)
        took = time.time() - started
        check(got.returncode == 0 and lines_of(got.stdout)[0] == "status 200",
              f"three addresses: {got.stderr[-300:]!r}")
        for u, port in zip(silent, (9301, 9302)):
            try:
                got_connect = u.recv(65536)
            except BlockingIOError:
                got_connect = b""
            check(len(got_connect) > 4 and got_connect[4] == 0x01, f"no Connect reached the silent {port}")
            u.close()
        check(took >= 4, f"the two silent addresses were left after {took:.1f} s, not after their limits")
    finally:
        kannel.stop()
        server.shutdown()
    if tshark:
        time.sleep(1)
        tshark.send_signal(signal.SIGINT)
        tshark.wait(timeout=30)

        def read(flt, verbose=False):
            cmd = ["tshark", "-r", pcap, "-Y", flt] + (["-V"] if verbose else [])
            return subprocess.run(cmd, capture_output=True, text=True).stdout

        ours = "udp.srcport == 8502 && udp.dstport == 9201"
        # The large echo came as WTP segmented results (PDU type 6), so its groups were joined.
        check(read("udp.srcport == 9201 && wtp.pdu_type == 6") != "", "no segmented result from the gateway")
        check(read(ours) != "", "no datagram of ours captured")
        check(read(f"{ours} && (_ws.malformed || !wtp)") == "", "a datagram of ours reads as malformed: " +
              read(f"{ours} && (_ws.malformed || !wtp)")[:300])
        for pdu, name in ((1, "Connect"), (0x40, "Get"), (0x60, "Post")):
            check(read(f"{ours} && wsp.pdu_type == {pdu:#x}") != "", f"no {name} dissected")
        gets = read(f"{ours} && wsp.pdu_type == 0x40", verbose=True)
        for header in ("Cache-Control: no-cache", "Accept-Charset: utf-8", "X-Handset-Test: forty two"):
            check(header.lower() in gets.lower(), f"{header} in a Get as tshark reads it")
        connect = read(f"{ours} && wsp.pdu_type == 0x01", verbose=True)
        check("Encoding-version: 1.3" in connect, "the Connect's Encoding-version as tshark reads it")
        # The gateway takes no code page 16: neither the Connect nor a request carries a shift.
        check("code-page: 16" not in connect + gets and "x-vd-proxy" not in (connect + gets).lower(),
              "a page-16 header went out")
        check("Switching to WSP header code-page: 1" in connect, "the Connect's shift back to page 1")
    else:
        print("tshark missing: the capture checks are left out")
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
