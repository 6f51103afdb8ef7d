#!/usr/bin/env python3
"""dns_peer.py BUILD CLASSES: the class library's name resolver on the booted image against
dnsmasq on the host's side of the USB Ethernet link, in a network namespace of the test's own (run
under unshare -rn), and against a hand-made faulty server beside it that sends replies with
another id, from another port, for another question, with a compression loop and cut short
before the true one, or fails. The handset's lines are compared with the records dnsmasq was
given, and dnsmasq's query log shows what the resolver's cache kept from it."""
import os
import socket
import struct
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
IFACE = f"hsd{os.getpid() % 10000}"
SERVER, FAULTY = "192.168.254.2", "192.168.254.3"
RECORDS = ["ready.test,10.0.0.99", "one.test,10.1.2.3", "multi.test,10.0.0.1", "multi.test,10.0.0.2",
           "short.lan.test,10.9.9.9", "brief.test,10.7.7.7,2", "pending.test,10.5.5.5",
           "cancelled.test,10.5.5.6"]


def name_of(query):
    """The question's name and the offset after its type and class; (None, 0) when malformed."""
    labels, at = [], 12
    while at < len(query) and query[at]:
        n = query[at]
        labels.append(query[at + 1:at + 1 + n].decode("ascii", "replace"))
        at += 1 + n
    if at + 5 > len(query):
        return None, 0
    return ".".join(labels), at + 5


def reply(query, flags, question_end, body=b"", answers=0, qid=None):
    qid = struct.unpack(">H", query[:2])[0] if qid is None else qid
    return struct.pack(">HHHHHH", qid, flags, 1, answers, 0, 0) + query[12:question_end] + body


def a_record(address):
    return b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + socket.inet_aton(address)


class Faulty(threading.Thread):
    """The faulty server: per name the replies it sends, in order."""

    def __init__(self):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((FAULTY, 53))
        self.other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.other.bind((FAULTY, 5353))
        self.asked = []

    def run(self):
        while True:
            try:
                q, peer = self.sock.recvfrom(1500)
            except OSError:
                return
            name, end = name_of(q)
            self.asked.append(name)
            if name is None:
                continue
            qid = struct.unpack(">H", q[:2])[0]
            if name == "spoof.test":
                self.sock.sendto(reply(q, 0x8180, end, a_record("10.6.6.6"), 1, qid ^ 1), peer)
                self.other.sendto(reply(q, 0x8180, end, a_record("10.6.6.7"), 1), peer)
                other = bytearray(q[:end])
                other[17] ^= 1  # spoog.test
                self.sock.sendto(reply(bytes(other), 0x8180, end, a_record("10.6.6.8"), 1, qid), peer)
                self.sock.sendto(reply(q, 0x8180, end, a_record("10.4.4.4"), 1), peer)
            elif name == "loop.test":
                loop = b"\xc0" + bytes([end]) + struct.pack(">HHIH", 1, 1, 60, 4) + b"\x0a\x00\x00\x01"
                self.sock.sendto(reply(q, 0x8180, end, loop, 1), peer)
                self.sock.sendto(reply(q, 0x8180, end, a_record("10.6.6.9"), 1)[:-2], peer)
            elif name == "question.test":
                aaaa = bytearray(q[:end])
                aaaa[end - 3] = 28
                self.sock.sendto(reply(bytes(aaaa), 0x8180, end, a_record("10.6.6.10"), 1), peer)
            else:
                self.sock.sendto(reply(q, 0x8182, end), peer)  # server failure

    def close(self):
        self.sock.close()
        self.other.close()


def expected():
    return ["servers 192.168.254.2 192.168.254.9",
            "one.test one.test 10.1.2.3", "ONE.TEST ONE.TEST 10.1.2.3",
            "multi.test multi.test 10.0.0.1 10.0.0.2", "alias.test alias.test 10.1.2.3",
            "short short 10.9.9.9", "short.lan.test. short.lan.test. 10.9.9.9",
            "nothing.test unknown nothing.test", "nothing unknown nothing", "bad..name unknown bad..name",
            "brief.test brief.test 10.7.7.7",
            "own spoof.test 10.4.4.4", "own loop.test unknown loop.test",
            "own question.test unknown question.test", "own one.test 10.1.2.3",
            "engine pending.test state 1", "engine missing.test state 1", "engine one.test state 0",
            "engine 10.20.30.40 state 0", "engine multi.test state 0", "engine cancelled.test state 1"]


def main():
    h = BootedHandset(BUILD, "dns-boot-")
    h.put_app("dns", CLASSES, "DnsPeer")
    h.start(420)
    failure, transcript, dnsmasq, faulty = None, [], None, None
    querylog = os.path.join(h.work, "dnsmasq.log")
    try:
        if not h.wait_log(b"Init: started", 90):
            failure = "the Java side did not start"
        if not failure:
            failure = h.usb_ethernet_up(IFACE, SERVER + "/24", transcript)
        if not failure:
            subprocess.check_call(["ip", "addr", "add", FAULTY + "/24", "dev", IFACE])
            faulty = Faulty()
            faulty.start()
            conf = os.path.join(h.work, "dnsmasq.conf")  # empty: only the options below
            open(conf, "w").close()
            dnsmasq = subprocess.Popen(
                ["dnsmasq", "--keep-in-foreground", "--conf-file=" + conf, "--no-resolv", "--no-hosts",
                 "--user=root", "--group=", "--pid-file=", "--bind-interfaces", "--listen-address=" + SERVER,
                 "--local=/test/", "--local-ttl=600", "--cname=alias.test,one.test", "--log-queries",
                 "--log-facility=" + querylog] + ["--host-record=" + r for r in RECORDS],
                stdin=subprocess.DEVNULL)
            if not h.wait_log(b"dns: done", 330):
                failure = "the program did not end"
                if dnsmasq.poll() is not None:
                    failure += " (dnsmasq ended with %d)" % dnsmasq.returncode
        text = open(h.logpath, errors="replace").read()
        lines = [l.split("dns: ", 1)[1] for l in text.splitlines() if "dns: " in l]
        results = [l.split("DnsQuery: ", 1)[1] for l in text.splitlines() if "DnsQuery: " in l]
        transcript += lines + ["DnsQuery: " + r for r in results]
        for want in expected():
            if not failure and want not in lines:
                failure = "missing line " + want
        if not failure and lines.count("brief.test brief.test 10.7.7.7") != 2:
            failure = "brief.test not looked up twice"
        # The suite's queries complete through their callbacks, the pending ones when the
        # connection manager's answer comes; the cancelled one never does.
        multi = [r for r in results if r.startswith("multi.test ")]
        if not failure and (len(multi) != 1 or multi[0] not in ("multi.test success 1 10.0.0.1",
                                                                "multi.test success 1 10.0.0.2")):
            failure = "the suite's query with room for one address: %r" % multi
        want = ["10.20.30.40 success 1 10.20.30.40", "missing.test failed 0",
                "one.test success 1 10.1.2.3", "pending.test success 1 10.5.5.5"]
        if not failure and sorted(r for r in results if r not in multi) != want:
            failure = "suite answers %r" % results
    finally:
        if dnsmasq:
            dnsmasq.terminate()
            dnsmasq.wait()
        if faulty:
            faulty.close()
        log = open(querylog, errors="replace").read() if os.path.exists(querylog) else ""
        h.stop(failure)
    asked = [l.split("query[A] ", 1)[1].split(" from ")[0] for l in log.splitlines() if "query[A] " in l]
    transcript.append("dnsmasq asked for: " + " ".join(asked))
    transcript.append("faulty server asked for: " + " ".join(map(str, faulty.asked if faulty else [])))
    # Once from java.net (the second lookup and the upper-case one come from the cache) and once
    # from the resolver that met the failing server first; brief.test again after its 2 s.
    counts = {"one.test": 2, "ONE.TEST": 0, "multi.test": 1, "brief.test": 2, "pending.test": 1}
    for name, n in counts.items():
        if not failure and asked.count(name) != n:
            failure = "dnsmasq was asked %d times for %s, not %d" % (asked.count(name), name, n)
    if not failure and faulty and faulty.asked[-1:] != ["one.test"]:
        failure = "the faulty server was not asked first for one.test"
    return verdict("dns_peer", failure, transcript)


if __name__ == '__main__':
    sys.exit(main())
