#!/usr/bin/env python3
"""A server side of the secure WAP layer for the tests, written from the published layout of
its records and handshake: RSA and SHA-1 from python3-cryptography and hashlib, HMAC from hmac,
RC5-32 of its own, certificates signed by `openssl pkeyutl`.

wtls_peer.py MODE PORT DIR: answers one client on 127.0.0.1:PORT. It writes DIR/ca.cert (the
authority's certificate for the client's trusted list), prints "ready", and at the end writes
DIR/log (one "key value" per line: what it saw) and DIR/capture.pcap (the client's datagrams).
Modes: full, anon, resume, expired, tampered, noca, version2, badmac, window, refresh, and
relay (wtls_peer.py relay PORT DIR TARGET: any number of connections, each one's application
data relayed to 127.0.0.1:TARGET and back, until it is killed)."""
import hashlib
import hmac
import os
import select
import socket
import struct
import subprocess
import sys
import time

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa

MODE, PORT, DIR = sys.argv[1], int(sys.argv[2]), sys.argv[3]
# relay: the application data goes to a gateway's plain port and its answers come back.
TARGET = int(sys.argv[4]) if len(sys.argv) > 4 else 0
LOG = []


def log(key, value):
    LOG.append("%s %s" % (key, value))
    with open(DIR + "/log", "w") as f:
        f.write("\n".join(LOG) + "\n")


# RC5-32/r/b, CBC.
def rc5_key(key, rounds):
    P, Q, M = 0xB7E15163, 0x9E3779B9, 0xFFFFFFFF
    c = max(1, (len(key) + 3) // 4)
    L = [0] * c
    for i in range(len(key) - 1, -1, -1):
        L[i // 4] = ((L[i // 4] << 8) + key[i]) & M
    t = 2 * (rounds + 1)
    S = [(P + i * Q) & M for i in range(t)]
    rotl = lambda x, n: ((x << (n & 31)) | (x >> (32 - (n & 31)))) & M
    A = B = i = j = 0
    for _ in range(3 * max(t, c)):
        A = S[i] = rotl((S[i] + A + B) & M, 3)
        B = L[j] = rotl((L[j] + A + B) & M, (A + B) & 31)
        i, j = (i + 1) % t, (j + 1) % c
    return S


def rc5_cbc(key, rounds, iv, data, decrypt):
    M = 0xFFFFFFFF
    S = rc5_key(key, rounds)
    rotl = lambda x, n: ((x << (n & 31)) | (x >> (32 - (n & 31)))) & M
    rotr = lambda x, n: ((x >> (n & 31)) | (x << (32 - (n & 31)))) & M
    out = b""
    chain = iv
    for off in range(0, len(data), 8):
        blk = data[off:off + 8]
        if decrypt:
            A, B = struct.unpack("<II", blk)
            for r in range(rounds, 0, -1):
                B = rotr((B - S[2 * r + 1]) & M, A) ^ A
                A = rotr((A - S[2 * r]) & M, B) ^ B
            B, A = (B - S[1]) & M, (A - S[0]) & M
            p = bytes(x ^ y for x, y in zip(struct.pack("<II", A, B), chain))
            chain = blk
            out += p
        else:
            x = bytes(a ^ b for a, b in zip(blk, chain))
            A, B = struct.unpack("<II", x)
            A, B = (A + S[0]) & M, (B + S[1]) & M
            for r in range(1, rounds + 1):
                A = (rotl(A ^ B, B) + S[2 * r]) & M
                B = (rotl(B ^ A, A) + S[2 * r + 1]) & M
            chain = struct.pack("<II", A, B)
            out += chain
    return out


def prf(secret, label, seed, n):
    a = label + seed
    out = b""
    while len(out) < n:
        a = hmac.new(secret, a, hashlib.sha1).digest()
        out += hmac.new(secret, a + label + seed, hashlib.sha1).digest()
    return out[:n]


BULK = {0: (0, 0, 0, 0), 1: (5, 8, 12, True), 2: (7, 8, 12, True), 3: (16, 8, 16, False)}
MACS = {1: 5, 2: 10, 3: 20}


class State:
    def __init__(self):
        self.keyed = False
        self.seq = 0


def derive(st, master, label, seq, sr, cr, bulk, mac, refresh_only=False):
    keylen, ivlen, rounds, export = BULK[bulk] if bulk else (0, 0, 0, False)
    block = prf(master, label, struct.pack(">H", seq) + sr + cr, 20 + keylen + ivlen)
    st.mac_secret = block[:20]
    st.key = block[20:20 + keylen]
    st.iv = block[20 + keylen:20 + keylen + ivlen]
    if export:
        which = b"client" if label.startswith(b"client") else b"server"
        st.key = prf(st.key, which + b" write key", cr + sr, 16)
        st.iv = prf(b"", which + b" write IV", struct.pack(">H", seq) + cr + sr, ivlen)
    st.bulk, st.mac, st.rounds, st.keyed = bulk, mac, rounds, True
    st.label, st.master = label, master


class Conn:
    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", PORT))
        self.sock.settimeout(20)
        self.peer = None
        self.ring = []
        self.last_received = 0
        self.w, self.r = State(), State()
        self.out = b""
        self.refresh = 16
        self.captured = []

    def recv(self):
        data, self.peer = self.sock.recvfrom(65536)
        self.captured.append(data)
        return data

    def checksum(self, rec):
        s = bytearray(4)
        for i, b in enumerate(rec):
            s[i % 4] ^= b
        return bytes(s)

    def protect(self, first, data, st, seq, corrupt=False):
        if not (first & 0x20) or not st.keyed:
            return data
        if seq and seq % (1 << self.refresh) == 0:
            derive(st, st.master, st.label, seq, self.sr, self.cr, st.bulk, st.mac)
        mac = hmac.new(st.mac_secret, struct.pack(">HBH", seq, first, len(data)) + data,
                       hashlib.sha1).digest()[:MACS[st.mac]]
        if corrupt:
            mac = bytes([mac[0] ^ 0x55]) + mac[1:]
        body = data + mac
        if st.bulk:
            pad = (8 - (len(body) + 1) % 8) % 8
            body += bytes([pad]) * (pad + 1)
            iv = bytes(b ^ (seq >> 8 if i % 2 == 0 else seq & 255) for i, b in enumerate(st.iv))
            body = rc5_cbc(st.key, st.rounds, iv, body, False)
        return body

    def add(self, first, data, seq=None, corrupt=False):
        st = self.w
        if seq is None:
            seq = st.seq
            st.seq += 1
        first |= 0xC0
        body = self.protect(first, data, st, seq, corrupt)
        rec = struct.pack(">BHH", first, seq, len(body)) + body
        self.ring.append(self.checksum(rec))
        self.out += rec

    def flush(self):
        self.sock.sendto(self.out, self.peer)
        self.out = b""

    def records(self, data):
        off = 0
        while off < len(data):
            first = data[off]
            hdr = 1 + (2 if first & 0x40 else 0) + (2 if first & 0x80 else 0)
            seq = struct.unpack(">H", data[off + 1:off + 3])[0] if first & 0x40 else 0
            if first & 0x80:
                n = struct.unpack(">H", data[off + hdr - 2:off + hdr])[0]
            else:
                n = len(data) - off - hdr
            rec = data[off:off + hdr + n]
            body = rec[hdr:]
            self.last_received = self.checksum(rec)
            if first & 0x20 and self.r.keyed:
                body = self.unprotect(first, seq, body)
            yield first & 0x0F, seq, body, bool(first & 0x20)
            off += hdr + n

    def unprotect(self, first, seq, body):
        st = self.r
        if seq and seq % (1 << self.refresh) == 0:
            derive(st, st.master, st.label, seq, self.sr, self.cr, st.bulk, st.mac)
        if st.bulk:
            iv = bytes(b ^ (seq >> 8 if i % 2 == 0 else seq & 255) for i, b in enumerate(st.iv))
            body = rc5_cbc(st.key, st.rounds, iv, body, True)
            pad = body[-1]
            assert body[-pad - 1:] == bytes([pad]) * (pad + 1), "padding"
            body = body[:-pad - 1]
        ms = MACS[st.mac]
        data, mac = body[:-ms], body[-ms:]
        want = hmac.new(st.mac_secret, struct.pack(">HBH", seq, first, len(data)) + data,
                        hashlib.sha1).digest()[:ms]
        assert mac == want, "record MAC"
        return data

    def alert(self, level, desc):
        self.add(0x02, bytes([level, desc]) + self.last_received)
        self.flush()


def text_id(name):
    b = name.encode()
    return bytes([1]) + struct.pack(">HB", 106, len(b)) + b


def rsa_pub(key):
    n = key.public_key().public_numbers()
    e = n.e.to_bytes((n.e.bit_length() + 7) // 8, "big")
    m = n.n.to_bytes((n.n.bit_length() + 7) // 8, "big")
    return struct.pack(">H", len(e)) + e + struct.pack(">H", len(m)) + m


def sign(signer_pem, data):
    digest = hashlib.sha1(data).digest()
    out = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", signer_pem, "-pkeyopt",
                          "rsa_padding_mode:pkcs1"], input=digest, capture_output=True, check=True)
    return out.stdout


def certificate(issuer, subject, key, signer_pem, not_before, not_after):
    signed = bytes([1, 2]) + text_id(issuer) + struct.pack(">II", not_before, not_after) + \
        text_id(subject) + bytes([2, 0]) + rsa_pub(key)
    sig = sign(signer_pem, signed)
    return signed + struct.pack(">H", len(sig)) + sig


def pem(key, path):
    with open(path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return path


def hs(t, body):
    return struct.pack(">BH", t, len(body)) + body


def parse_client_hello(body):
    p = 0
    ver = body[p]
    cr = body[p + 1:p + 17]
    p += 17
    sl = body[p]
    sid = body[p + 1:p + 1 + sl]
    p += 1 + sl
    n = struct.unpack(">H", body[p:p + 2])[0]
    ids, q = [], p + 2
    while q < p + 2 + n:
        suite, param, itype = body[q], body[q + 1], body[q + 2]
        q += 3
        if itype == 2:
            q += 1 + body[q]
        ids.append(suite)
    p += 2 + n
    n = struct.unpack(">H", body[p:p + 2])[0]
    trusted = body[p + 2:p + 2 + n]
    p += 2 + n
    cl = body[p]
    suites = [(body[p + 1 + 2 * i], body[p + 2 + 2 * i]) for i in range(cl // 2)]
    p += 1 + cl
    comp = body[p:p + 1 + body[p]]
    p += 1 + body[p]
    seqmode, refresh = body[p], body[p + 1]
    return ver, cr, sid, ids, trusted, suites, seqmode, refresh


def main():
    now = int(time.time())
    ca_key = rsa.generate_private_key(65537, 1024)
    srv_key = rsa.generate_private_key(65537, 1024)
    mid_key = rsa.generate_private_key(65537, 1024)
    ca_pem, mid_pem = pem(ca_key, DIR + "/ca.pem"), pem(mid_key, DIR + "/mid.pem")
    ca_name = "Test Unit; Test Roots; XX; Test Root CA; T=ca"
    ca_cert = certificate(ca_name, ca_name, ca_key, ca_pem, now - 86400, now + 86400 * 30)
    with open(DIR + "/ca.cert", "wb") as f:
        f.write(ca_cert)
    chain = []
    if MODE in ("noca", "chain"):
        mid_name = "Test Unit; Test Mid; XX; Test Mid CA" + ("; T=ca" if MODE == "chain" else "")
        srv = certificate(mid_name, "Org Unit; Org; XX; localhost", srv_key, mid_pem, now - 60,
                          now + 86400)
        chain = [srv, certificate(ca_name, mid_name, mid_key, ca_pem, now - 60, now + 86400)]
    else:
        not_after = now - 3600 if MODE == "expired" else now + 86400
        srv = certificate(ca_name, "Org Unit; Org; XX; localhost", srv_key, ca_pem, now - 7200,
                          not_after)
        if MODE == "tampered":
            srv = srv.replace(b"Org Unit", b"Org Unix", 1)
        chain = [srv]
    with open(DIR + "/server.cert", "wb") as f:
        f.write(chain[0])
    c = Conn()
    print("ready", flush=True)
    sessions = {}
    rounds_left = 2 if MODE == "resume" else 1
    try:
        pending = None
        if MODE == "relay":
            c.sock.settimeout(None)
        while rounds_left:
            if MODE != "relay":
                rounds_left -= 1
            pending = serve(c, chain, srv_key, sessions, pending)
            c.w, c.r = State(), State()
    except Exception as e:  # what the peer did not expect ends it, in its log
        log("error", repr(e).replace(" ", "_"))
    finally:
        with open(DIR + "/log", "w") as f:
            f.write("\n".join(LOG) + "\n")
        write_pcap(c.captured)


def serve(c, chain, srv_key, sessions, pending=None):
    c.refresh = 16
    data = pending or c.recv()
    hsbuf = b""
    ch = None
    for t, seq, body, prot in c.records(data):
        log("client_record", "%d:%d" % (t, seq))
        if t == 3 and body[0] == 1:
            ch = parse_client_hello(body[3:])
            hsbuf += body
    if ch is None:
        log("not_a_hello", data[:40].hex())
        return None
    ver, cr, sid, ids, trusted, suites, seqmode, refresh = ch
    log("offered_kx", ",".join(map(str, ids)))
    log("trusted_len", len(trusted))
    log("suites", ",".join("%d/%d" % s for s in suites))
    log("key_refresh", refresh)
    log("session_offered", sid.hex() or "-")
    sr = os.urandom(16)
    c.cr, c.sr = cr, sr
    bulk, mac = (3, 2) if MODE in ("refresh", "badmac") else (3, 3)
    c.refresh = 8 if MODE == "refresh" else refresh
    version = 2 if MODE == "version2" else 1
    if sid and sid in sessions:
        master, bulk, mac = sessions[sid]
        sh = hs(2, bytes([version]) + sr + bytes([len(sid)]) + sid + bytes([0, bulk, mac, 0, 2, c.refresh]))
        hsbuf += sh
        c.add(0x03, sh)
        c.add(0x01, b"\x01")
        derive(c.w, master, b"server expansion", 0, sr, cr, bulk, mac)
        c.w.seq = 0
        fin = hs(20, prf(master, b"server finished", hashlib.sha1(hsbuf).digest(), 12))
        hsbuf += fin
        c.add(0x23, fin)
        c.flush()
        log("resumed", 1)
        return finish_client(c, hsbuf, master, bulk, mac, True)
    new_sid = os.urandom(4)
    anon = MODE == "anon" or (MODE == "relay" and 8 not in ids)
    want = 5 if anon else 8
    keyid = ids.index(want) + 1 if want in ids else 1
    sh = hs(2, bytes([version]) + sr + bytes([len(new_sid)]) + new_sid +
            bytes([keyid, bulk, mac, 0, 2, c.refresh]))
    hsbuf += sh
    c.add(0x03, sh)
    if anon:
        ske = hs(12, b"\x00" + rsa_pub(srv_key))
        hsbuf += ske
        c.add(0x03, ske)
    else:
        body = b"".join(b"\x01" + x for x in chain)
        cert = hs(11, struct.pack(">H", len(body)) + body)
        hsbuf += cert
        c.add(0x03, cert)
    done = hs(14, b"")
    hsbuf += done
    c.add(0x03, done)
    c.flush()
    data = c.recv()
    master = None
    for t, seq, body, prot in c.records(data):
        log("client_record", "%d:%d" % (t, seq))
        if t == 2:
            log("client_alert", "%d:%d" % (body[0], body[1]))
            return
        if t == 3 and body[0] == 16:
            hsbuf += body
            n = struct.unpack(">H", body[3:5])[0]
            pre = srv_key.decrypt(body[5:5 + n], padding.PKCS1v15())
            log("pre_master_version", pre[0])
            log("pre_master_len", len(pre))
            master = prf(pre + rsa_pub(srv_key), b"master secret", cr + sr, 20)
        elif t == 1:
            derive(c.r, master, b"client expansion", 0, sr, cr, bulk, mac)
        elif t == 3 and body[0] == 20:
            want_fin = prf(master, b"client finished", hashlib.sha1(hsbuf).digest(), 12)
            assert body[3:] == want_fin, "client finished"
            log("client_finished", "ok")
            hsbuf += body
    sessions[new_sid] = (master, bulk, mac)
    c.add(0x01, b"\x01")
    derive(c.w, master, b"server expansion", 0, sr, cr, bulk, mac)
    c.w.seq = 0
    fin = hs(20, prf(master, b"server finished", hashlib.sha1(hsbuf).digest(), 12))
    c.add(0x23, fin)
    c.flush()
    return finish_client(c, hsbuf, master, bulk, mac, False)


def finish_client(c, hsbuf, master, bulk, mac, resumed):
    # Application data: each record echoed; the modes' own records first.
    count = 0
    up = None
    if MODE == "relay":
        up = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        up.bind(("127.0.0.1", 0))
    while True:
        if up:
            ready, _, _ = select.select([c.sock, up], [], [], 120)
            if not ready:
                return None
            if up in ready:
                c.add(0x24, up.recv(65536))
                c.flush()
                continue
        data = c.recv()
        for t, seq, body, prot in c.records(data):
            if up and t == 3 and not prot and body and body[0] == 1:
                log("new_handshake", 1)
                up.close()
                return data
            if up and t == 4:
                count += 1
                log("relayed", count)
                up.sendto(body, ("127.0.0.1", TARGET))
                continue
            if t == 1:
                derive(c.r, master, b"client expansion", 0, c.sr, c.cr, bulk, mac)
                continue
            if t == 3 and body[0] == 20:
                want = prf(master, b"client finished", hashlib.sha1(hsbuf).digest(), 12)
                assert body[3:] == want, "client finished"
                log("client_finished", "held_ok")
                continue
            if t == 2:
                log("client_alert", "%d:%d" % (body[0], body[1]))
                if body[1] in (0, 1):
                    return
                continue
            if t != 4:
                continue
            count += 1
            if body == b"bye":
                log("app_records", count)
                c.add(0x24, b"bye")
                c.flush()
                return
            if MODE == "badmac" and count == 1:
                c.add(0x24, b"forged", corrupt=True)
                c.flush()
                continue
            if MODE == "window" and count == 1:
                for s in (40, 20, 30, 30):
                    c.out = b""
                    c.add(0x24, b"seq%d" % s, seq=s)
                    c.flush()
                c.w.seq = 41
                continue
            c.add(0x24, b"echo:" + body)
            c.flush()


def write_pcap(datagrams):
    with open(DIR + "/capture.pcap", "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 101))
        for d in datagrams:
            udp = struct.pack(">HHHH", 49152, 9203, 8 + len(d), 0) + d
            ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, 17, 0,
                             bytes([127, 0, 0, 1]), bytes([127, 0, 0, 1])) + udp
            f.write(struct.pack("<IIII", 0, 0, len(ip), len(ip)) + ip)


if __name__ == "__main__":
    main()
