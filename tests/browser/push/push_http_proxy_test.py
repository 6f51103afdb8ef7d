#!/usr/bin/env python3
"""A push proxy in Python on the handset's push connection: browse push-listen opens the
connection to it (the proxy's credentials "proxy"/"secret") and answers the proxy's requests.
Checked: 401 without credentials, then OPTIONS 204 with X-Wap-Push-Status 501 (capabilities and
the CPI tag) and 500 once the tag is repeated, 403 for POST "/index", 405 for GET, 600 for OTA
version "2.0", 256 for another CPI tag, the proxy's own challenges answered (Basic, and a Digest
response Python's hashlib computes the same; 412 "Digest failed_noretry" for another scheme), a pushed SI accepted (400) and decoded, 235 while
closing after "last", and the connection closed about 10 s after it.
Usage: push_http_proxy_test.py BROWSE"""
import base64
import hashlib
import re
import socket
import subprocess
import sys
import time


def request(conn, method, uri, headers=None, body=b""):
    lines = [f"{method} {uri} HTTP/1.1", "Host: handset"]
    for k, v in (headers or {}).items():
        lines.append(f"{k}: {v}")
    lines.append(f"Content-Length: {len(body)}")
    conn.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            raise RuntimeError("the connection closed before an answer")
        data += chunk
    head = data.split(b"\r\n\r\n", 1)[0].decode()
    status_line, *rest = head.split("\r\n")
    status = int(status_line.split()[1])
    fields = []
    for line in rest:
        name, _, value = line.partition(":")
        fields.append((name.strip().lower(), value.strip()))
    return status, fields


def get(fields, name):
    return [v for n, v in fields if n == name.lower()]


def main():
    browse = sys.argv[1]
    if subprocess.call(["ip", "link", "set", "lo", "up"], stderr=subprocess.DEVNULL) != 0:
        print("skipped: no loopback of our own")
        return 77
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    port = server.getsockname()[1]
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 0))
    udp_port = udp.getsockname()[1]
    udp.close()
    listener = subprocess.Popen([browse, "push-listen", "--port", str(udp_port), "--seconds", "30",
                                 "--push-proxy", str(port), "--user", "proxy", "--password",
                                 "secret"], stdout=subprocess.PIPE, text=True)
    server.settimeout(10)
    conn, _ = server.accept()
    conn.settimeout(15)
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append(f"{what}: {got!r}, expected {want!r}")

    good = "Basic " + base64.b64encode(b"proxy:secret").decode()
    status, f = request(conn, "OPTIONS", "*")
    expect("OPTIONS without credentials", status, 401)
    expect("realm", get(f, "WWW-Authenticate"), ['Basic realm="proxy"'])
    expect("OTA version", get(f, "X-Wap-Push-OTA-Version"), ["1.0"])
    status, f = request(conn, "OPTIONS", "*",
                        {"Authorization": "Basic " + base64.b64encode(b"proxy:secreT").decode()})
    expect("OPTIONS with a wrong password", status, 401)
    status, f = request(conn, "OPTIONS", "*", {"Authorization": good})
    expect("OPTIONS", (status, get(f, "X-Wap-Push-Status")), (204, ["501"]))
    tag = get(f, "X-Wap-CPITag")
    expect("one CPI tag of 8 characters", [len(t) for t in tag], [8])
    expect("accepted types", len(get(f, "X-Wap-Push-Accept")), 18)
    expect("terminal id", get(f, "X-Wap-Terminal-Id"), ["proxy"])
    status, f = request(conn, "OPTIONS", "*", {"X-Wap-CPITag": tag[0] if tag else ""})
    expect("OPTIONS with the tag", (status, get(f, "X-Wap-Push-Status")), (204, ["500"]))
    expect("no capabilities with the tag", get(f, "X-Wap-Push-Accept"), [])
    # The proxy's own challenges, answered from its credentials.
    status, f = request(conn, "OPTIONS", "*", {"X-Wap-Authenticate": 'Basic realm="ppg"'})
    expect("a Basic challenge", (status, get(f, "X-Wap-Authorization")), (204, [good]))
    status, f = request(conn, "OPTIONS", "*",
                        {"X-Wap-Authenticate": 'Digest realm="ppg", nonce="dcd98b7102dd", qop="auth"'})
    answer = get(f, "X-Wap-Authorization")
    expect("a Digest challenge", (status, [a.split()[0] for a in answer]), (204, ["Digest"]))
    if answer:
        params = dict((k.lower(), v.strip('"')) for k, v in
                      re.findall(r'(\w+)=("[^"]*"|[^,\s]+)', answer[0]))
        ha1 = hashlib.md5(b"proxy:ppg:secret").hexdigest()
        ha2 = hashlib.md5(b"OPTIONS:*").hexdigest()
        want = hashlib.md5(f"{ha1}:dcd98b7102dd:{params.get('nc')}:{params.get('cnonce')}:auth:"
                           f"{ha2}".encode()).hexdigest()
        expect("the Digest fields", (params.get("username"), params.get("realm"),
                                     params.get("nonce"), params.get("uri")),
               ("proxy", "ppg", "dcd98b7102dd", "*"))
        expect("the Digest response", params.get("response"), want)
    status, f = request(conn, "OPTIONS", "*", {"X-Wap-Authenticate": "Foo realm=x"})
    expect("another scheme", (status, get(f, "X-Wap-Authorization")),
           (412, ["Digest failed_noretry"]))
    status, _ = request(conn, "POST", "/index", {}, b"Content-Type: text/plain\nx")
    expect("POST /index", status, 403)
    status, _ = request(conn, "GET", "/wappush")
    expect("GET", status, 405)
    status, f = request(conn, "POST", "/wappush", {"X-Wap-Push-OTA-Version": "2.0"},
                        b"Content-Type: text/plain\nx")
    expect("OTA version 2.0", (status, get(f, "X-Wap-Push-Status")), (204, ["600"]))
    status, f = request(conn, "POST", "/wappush", {"X-Wap-CPITag": "AAAAAAAA"},
                        b"Content-Type: text/plain\nx")
    expect("another CPI tag", (status, get(f, "X-Wap-Push-Status")), (204, ["256"]))
    status, f = request(conn, "POST", "/wappush", {}, b"no line feed")
    expect("body without line feed", (status, get(f, "X-Wap-Push-Status")), (400, ["238"]))
    si = (b"Content-Type: text/vnd.wap.si\n<si><indication href=\"http://p.test/\" "
          b"action=\"signal-low\">Pushed over HTTP</indication></si>")
    status, f = request(conn, "POST", "/wappush", {"X-Wap-Push-Info": "last"}, si)
    expect("the last push", (status, get(f, "X-Wap-Push-Status")), (204, ["400"]))
    last = time.monotonic()
    status, f = request(conn, "OPTIONS", "*")
    expect("while closing", (status, get(f, "X-Wap-Push-Status")), (204, ["235"]))
    conn.settimeout(15)
    try:
        closed = conn.recv(1) == b""
    except socket.timeout:
        closed = False
    waited = time.monotonic() - last
    if not closed or not 9.0 <= waited <= 12.5:
        failures.append(f"the connection closed after {waited:.1f} s (closed {closed}), "
                        "expected about 10 s after the last push")
    conn.close()
    out, _ = listener.communicate(timeout=30)
    print(out)
    if "si text=Pushed over HTTP" not in out or "si action=L href=http://p.test/" not in out:
        failures.append("the pushed SI was not decoded")
    for f in failures:
        print("FAIL: " + f)
    print("ok" if not failures else "")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
