#!/usr/bin/env python3
"""A scripted HTTP/1.1 peer for the HTTP client's tests: python3 http_script_peer.py PORT LOG.

Each request's path picks the answer (its bytes exactly as written below; "/split/N/..." writes
the answer in two pieces cut at offset N with a pause between them). Requests on one connection
are read one after another, so pipelined requests are answered in order. LOG gets a line
"conn N METHOD PATH" per request (N counts connections) and, for a chunked request body, a line
"chunks S1,S2,...". "/auth" answers 200 "welcome" to Basic credentials user:secret and 401 with
a Basic challenge to anything else ("auth VALUE" logged), "/digest" the same for a Digest
answer the peer checks itself ("digest ok", "digest bad" or "digest none"), "/post" echoes the
body ("post LENGTH TYPE" logged), "/slow" sends its headers and 10 of 1000 bytes, then waits
for the client to go; "/mmc" answers a management document that writes the boot URL, "/mmcread"
one that writes and reads it (its reply wanted at "/status"), "/mmcrefused" the same with its
reply refused at "/status500", "/mmcnext" the same with its reply wanted at "/statusnext",
which answers with a next management document (it writes and reads "http://next.test/", its
reply wanted at "/status"). A reply posted to "/status" or "/status500" is read with Python's
email parser: a line "part TYPE ID LENGTH" per part of the multipart/related body, then
"reply LINE" for each line of the reply document and "value HEX" for any other part; "/status"
answers 200, "/status500" 500. The peer runs until it is killed.
"""
import base64
import email
import hashlib
import re
import socket
import sys
import threading
import time

BODY100 = bytes(range(100))
CHUNKED = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" \
          b"5\r\nhello\r\n1;ext=1\r\n \r\nA\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n"
MMC = (b'<mmc status-uri="http://127.0.0.1:8080/status"><method name="write" id="1" '
       b'object="browser:boot.url" value="http://new.test/"/></mmc>')
MMC_READ = (b'<mmc status-uri="http://127.0.0.1:8080/status"><method name="write" id="1" '
            b'object="browser:boot.url" value="http://read.test/"/><method name="read" id="2" '
            b'object="browser:boot.url"/></mmc>')
MMC_REFUSED = MMC_READ.replace(b"/status", b"/status500")
MMC_NEXT = MMC_READ.replace(b"/status", b"/statusnext")
MMC_SECOND = MMC_READ.replace(b"read.test", b"next.test")
ANSWERS = {
    "/cl100": b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + BODY100,
    "/chunked": CHUNKED,
    "/continue": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
    "/range": b"HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-99/100\r\n\r\n" + BODY100 + b"junk",
    "/badrange": b"HTTP/1.1 206 Partial\r\nContent-Range: bytes 5-4/100\r\n\r\nxxxx",
    "/http10": b"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc",
    "/http10ka": b"HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 3\r\n\r\nabc",
    "/closebody": b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nto the end",
    "/status20": b"HTTP/1.1 20 OK\r\nContent-Length: 0\r\n\r\n",
    "/nohttp": b"ICY 200 OK\r\nContent-Length: 0\r\n\r\n",
    "/chunkoverflow": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n80000000\r\nx",
    "/chunkbad": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX",
    "/proxyheaders": b"HTTP/1.1 200 OK\r\nx-vd-proxy-trust: 1\r\nX-VD-Proxy-Other: 2\r\n"
                     b"Proxy-Authenticate: Basic realm=\"p\"\r\nX-Kept: yes\r\nContent-Length: 0\r\n\r\n",
    "/status498": b"HTTP/1.1 498 Odd\r\nContent-Length: 0\r\n\r\n",
    "/biglength": b"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + b"x" * 5000,
    "/bighead": b"HTTP/1.1 200 OK\r\nX-Long: " + b"y" * 6000 + b"\r\nContent-Length: 0\r\n\r\n",
    # A management document for a remote management exchange: it writes the boot URL.
    "/mmc": b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n%s" % (len(MMC), MMC),
}
for path, doc in (("/mmcread", MMC_READ), ("/mmcrefused", MMC_REFUSED), ("/mmcnext", MMC_NEXT)):
    ANSWERS[path] = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n%s" % (
        len(doc), doc)
# Two megabytes that repeat nowhere near a piece's size, framed by Content-Length and by the
# end of the connection.
BIG = bytes((i * 7 + i // 4093) & 255 for i in range(2 << 20))
ANSWERS["/big2m"] = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(BIG) + BIG
ANSWERS["/big2mclose"] = b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + BIG
CLOSE_AFTER = {"/closebody", "/http10", "/status20", "/nohttp", "/chunkoverflow", "/chunkbad",
               "/badrange", "/big2mclose"}

log_lock = threading.Lock()
connections = [0]



def typed(answer):
    """The answer with a Content-Type on its final 2xx head when it names none, so that a
    request taking only the types it knows takes it (interim 1xx heads stay as they are)."""
    interim = b""
    while True:
        m = re.match(rb"HTTP/1\.[01] 1\d\d[^\r\n]*\r\n(?:[^\r\n]+\r\n)*\r\n", answer)
        if not m:
            break
        interim += m.group(0)
        answer = answer[m.end():]
    m = re.match(rb"HTTP/1\.[01] 2\d\d[^\r\n]*\r\n", answer)
    if not m or b"\r\ncontent-type:" in answer.split(b"\r\n\r\n", 1)[0].lower():
        return interim + answer
    return interim + m.group(0) + b"Content-Type: application/octet-stream\r\n" + answer[m.end():]

def log(path, line):
    with log_lock, open(path, "a") as f:
        f.write(line + "\n")


def read_request(f):
    line = f.readline()
    if not line:
        return None
    headers = {}
    while True:
        h = f.readline()
        if h in (b"\r\n", b"\n", b""):
            break
        name, _, value = h.decode("latin-1").partition(":")
        headers[name.strip().lower()] = value.strip()
    chunks = None
    body = b""
    if headers.get("transfer-encoding", "").lower() == "chunked":
        chunks = []
        while True:
            size = int(f.readline().split(b";")[0], 16)
            chunks.append(size)
            if size == 0:
                while f.readline() not in (b"\r\n", b"\n", b""):
                    pass
                break
            f.read(size)
            f.readline()
    elif "content-length" in headers:
        body = f.read(int(headers["content-length"]))
    method, path, _ = line.decode("latin-1").split(" ", 2)
    return method, path, chunks, headers, body


def md5(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest()


def digest_ok(method, value, uri, realm="road", nonce="n0nce"):
    """A Digest answer of user:secret to the challenge (realm, nonce) for method and uri."""
    if not value.lower().startswith("digest "):
        return False
    p = dict((k.lower(), v1 or v2) for k, v1, v2 in
             re.findall(r'(\w+)=(?:"([^"]*)"|([^\s,]*))', value[7:]))
    if p.get("username") != "user" or p.get("realm") != realm or p.get("nonce") != nonce \
            or p.get("uri") != uri:
        return False
    ha1 = md5("user:%s:secret" % realm)
    ha2 = md5("%s:%s" % (method, uri))
    if p.get("qop"):
        want = md5(":".join([ha1, nonce, p.get("nc", ""), p.get("cnonce", ""), p["qop"], ha2]))
    else:
        want = md5("%s:%s:%s" % (ha1, nonce, ha2))
    return p.get("response") == want


def special(method, path, target, headers, body, logpath):
    """The answer of the paths that read the request (target: the request-URI as sent), or
    None. Through the peer as a proxy, "/proxy-digest" wants a Digest Proxy-Authorization for
    the whole request-URI (realm gate)."""
    if path.endswith("/proxy-digest"):
        value = headers.get("proxy-authorization")
        ok = value is not None and digest_ok(method, value, target, "gate", "pn0nce")
        log(logpath, "proxy-digest " + ("none" if value is None else "ok" if ok else "bad"))
        if ok:
            return b"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nthrough"
        return (b"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest "
                b"realm=\"gate\", nonce=\"pn0nce\", qop=\"auth\"\r\nContent-Length: 0\r\n\r\n")
    if path == "/auth":
        value = headers.get("authorization", "none")
        log(logpath, "auth " + value)
        if value == "Basic " + base64.b64encode(b"user:secret").decode():
            return b"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nwelcome"
        return (b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"road\"\r\n"
                b"Content-Length: 6\r\n\r\nwho?\r\n")
    if path == "/digest":
        value = headers.get("authorization")
        ok = value is not None and digest_ok(method, value, "/digest")
        log(logpath, "digest " + ("none" if value is None else "ok" if ok else "bad"))
        if ok:
            return b"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ninside"
        return (b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"road\", "
                b"nonce=\"n0nce\", qop=\"auth\", algorithm=MD5\r\nContent-Length: 0\r\n\r\n")
    if path in ("/status", "/status500", "/statusnext"):
        message = email.message_from_bytes(
            b"Content-Type: " + headers.get("content-type", "").encode("latin-1") + b"\r\n\r\n" + body)
        for part in message.walk():
            if part.is_multipart():
                continue
            data = part.get_payload(decode=True) or b""
            log(logpath, "part %s %s %d" % (part.get_content_type(), part.get("Content-ID", "-"),
                                           len(data)))
            if part.get_content_type() == "application/vnd.tessaly.mmc-xml":
                for line in data.decode("latin-1").split("\n"):
                    log(logpath, "reply " + line)
            else:
                log(logpath, "value " + data.hex())
        if path == "/status500":
            return b"HTTP/1.1 500 Refused\r\nContent-Length: 0\r\n\r\n"
        if path == "/statusnext":
            return (b"HTTP/1.1 200 OK\r\nContent-Type: application/vnd.tessaly.mmc-xml\r\n"
                    b"Content-Length: %d\r\n\r\n" % len(MMC_SECOND)) + MMC_SECOND
        return b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\ntaken"
    if path == "/post":
        log(logpath, "post %d %s" % (len(body), headers.get("content-type", "-")))
        return b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body
    return None


def serve(conn, n, logpath):
    f = conn.makefile("rb")
    try:
        while True:
            r = read_request(f)
            if r is None:
                return
            method, path, chunks, headers, body = r
            log(logpath, "conn %d %s %s" % (n, method, path))
            if chunks is not None:
                log(logpath, "chunks " + ",".join(str(c) for c in chunks))
            split = None
            target = path
            path = path.split("?")[0]
            if path.startswith("/split/"):
                _, _, at, rest = path.split("/", 3)
                split, path = int(at), "/" + rest
            if path == "/silent":
                time.sleep(30)
                return
            if path == "/cuthead":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Le")
                return
            if path == "/slow":
                # Stalls after 10 of the 1000 bytes until the client lets the connection go.
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                             b"Content-Length: 1000\r\n\r\n" + b"s" * 10)
                conn.settimeout(20)
                try:
                    while conn.recv(1024):
                        pass
                    log(logpath, "closed %d" % n)
                except OSError:
                    log(logpath, "stalled %d" % n)
                return
            answer = special(method, path, target, headers, body, logpath)
            if answer is not None:
                pass
            elif path == "/upload":
                answer = b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nup"
            else:
                answer = ANSWERS.get(path, b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            answer = typed(answer)
            if method == "HEAD":
                answer = answer.split(b"\r\n\r\n", 1)[0] + b"\r\n\r\n"
            if split is None:
                conn.sendall(answer)
            else:
                conn.sendall(answer[:split])
                time.sleep(0.02)
                conn.sendall(answer[split:])
            if path in CLOSE_AFTER:
                return
    finally:
        f.close()
        conn.close()


def main():
    port, logpath = int(sys.argv[1]), sys.argv[2]
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(16)
    while True:
        conn, _ = s.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        connections[0] += 1
        threading.Thread(target=serve, args=(conn, connections[0], logpath), daemon=True).start()


main()
