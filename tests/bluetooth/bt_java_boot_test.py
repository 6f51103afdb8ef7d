#!/usr/bin/env python3
"""A Java program on the booted image against the independent remote host (bt_remote_host.py)
behind the chip model's tcp:PORT bridge: BluetoothOnImage finds the peer by inquiry with its name
and class, fails to pair with a wrong PIN and pairs with PIN 0000, finds the peer's serial-port
record by a service search, echoes 64 KB over RFCOMM channel 1 and over L2CAP PSM 0x1001, serves
a PSM that asks for authorization (the peer connects and sends "hello" once the program grants it,
the node's request finds the program's record of that PSM), serves an RFCOMM channel with the
authorize flag, to which the peer opens a multiplexer and DLC of its own and gets its text back
in upper case, and adds a record of its own, which the peer's search of the handset's SDP server finds (and no longer
finds once the program removed it).

usage: bt_java_boot_test.py BUILD CLASSES_DIR"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

WANT = [
    "bt: init 0 queue 0",
    "bt: inquiry 0 again 8",
    "bt: found 001122334455 class 1f00 same endpoint true",
    "bt: inquiry done 0",
    "bt: name status 0 Peer",
    "bt: pin without request 8",
    "bt: wrong pin pair 7fffffff event 8",
    "bt: right pin pair 0 event 0 device 001122334455",
    "bt: stored 001122334455 flag 2",
    "bt: search 0",
    "bt: record channel 1 name Peer Serial end 1 same transaction true",
    "bt: attributes 0 name Peer Serial",
    "bt: unknown handle 7ffffffd null",
    "bt: absent class end 4 started 0",
    "bt: rfcomm connect 0",
    "bt: rfcomm echoed 65536 first bad -1 write 0",
    "bt: rfcomm bad ranges -3 -3 -3",
    "bt: rfcomm skip 2 byte 3 skip 2 available 0",
    "bt: rfcomm close 0 check -2 exists 0",
    "bt: l2cap connect 0 out 1024 in 1024",
    "bt: l2cap refused cc02 reason 1",
    "bt: l2cap echoed 65536 first bad -1",
    "bt: l2cap bad length -3 mtu 1024 ready 0",
    "bt: l2cap short read 10 ready 0",
    "bt: l2cap close 0 receive -2",
    "bt: authorization asked for channel 0x1001 service 0 record found true unknown node ffff"
    " authorized before 0",
    "bt: authorization reply 0 again 8",
    "bt: accepted 0 from 001122334455 authorized 1 got hello",
    "bt: node subscribe 0 unsubscribe 0 again 7fffffff",
    "bt: server close 0 channel 0 record 0",
    "service 1 record found true reply 0",
    "bt: rfcomm accepted 0 from 001122334455 authorized 1 got hello wrote 0",
    "bt: rfcomm server close 0 record 0",
    "bt: record removed 0 name null",
]


class PeerLines:
    """The peer's output lines, read all the time (so that it never blocks on a full pipe)."""
    def __init__(self, stream):
        self.lines, self.cond = [], threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self.cond:
                self.lines.append(line.strip())
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)
            self.cond.notify_all()

    def line_starting(self, prefix, seconds):
        """The first line beginning with prefix (earlier lines are dropped), or None."""
        end = time.monotonic() + seconds
        with self.cond:
            while time.monotonic() < end:
                while self.lines:
                    line = self.lines.pop(0)
                    if line is None:
                        return None
                    if line.startswith(prefix):
                        return line
                self.cond.wait(1)
        return None

    def search_answer(self, seconds=60):
        """The "found" lines and the "search done" line of the next search."""
        got, end = [], time.monotonic() + seconds
        with self.cond:
            while time.monotonic() < end:
                while self.lines:
                    line = self.lines.pop(0)
                    if line is None:
                        return got
                    if line.startswith("found") or line.startswith("search done"):
                        got.append(line)
                    if line.startswith("search done"):
                        return got
                self.cond.wait(1)
        return got


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build, classes = sys.argv[1], sys.argv[2]
    log = tempfile.NamedTemporaryFile(prefix="bt_java_peer_", suffix=".log", delete=False)
    log.close()
    peer = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "bt_remote_host.py"), log.name],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = int(peer.stdout.readline().split()[1])
    said = PeerLines(peer.stdout)
    h = BootedHandset(build, "bt-java-")
    # A modem file system on the flash starts the modem in factory mode, which leaves the
    # Bluetooth UART (and its chip) enabled; the default mode takes it for the modem.
    ffs = os.path.join(h.work, "factory.ffs")
    subprocess.check_call([os.path.join(build, "bin", "modemfw"), "ffs", ffs, "65536"])
    h.put("/gsm/factory.ffs", ffs)
    inner = [f[:-6] for f in sorted(os.listdir(classes)) if f.startswith("BluetoothOnImage$")]
    h.put_app("bt", classes, "BluetoothOnImage", also=inner)
    h.start(400)
    failure, transcript = None, []
    try:
        if not h.wait_log(b"bt: waiting", 120):
            failure = "the program did not start"
        if not failure:
            add = "bt remote add 00:11:22:33:44:55 Peer 0x1F00 tcp:%d" % port
            transcript.append(add + " -> " + h.control(add))
        if not failure and not h.wait_log(b"bt: server 0 psm", 300):
            failure = "the program did not open its server"
        if not failure:
            m = re.search(r"bt: server 0 psm 0x([0-9a-f]+) record 0",
                          open(h.logpath, errors="replace").read())
            if not m:
                failure = "the server has no record"
            else:
                peer.stdin.write("send 0x%s hello\n" % m.group(1))
                peer.stdin.flush()
        if not failure and not h.wait_log(b"bt: rfcomm server 0 channel", 120):
            failure = "the program did not open its RFCOMM server"
        if not failure:
            m = re.search(r"bt: rfcomm server 0 channel (\d+) record 0",
                          open(h.logpath, errors="replace").read())
            if not m:
                failure = "the RFCOMM server has no record"
            else:
                peer.stdin.write("rfcomm %s hello\n" % m.group(1))
                peer.stdin.flush()
                answer = said.line_starting("rfcomm ", 90)
                while answer and answer.split()[1] in ("sabm", "pn", "closed"):
                    answer = said.line_starting("rfcomm ", 90)
                transcript.append("peer's DLC to channel %s: %s" % (m.group(1), answer))
                if answer != "rfcomm got HELLO":
                    failure = "the peer's RFCOMM exchange failed"
        if not failure and not h.wait_log(b"bt: record added", 120):
            failure = "the program did not add its record"
        found = []
        if not failure:
            text = open(h.logpath, errors="replace").read()
            m = re.search(r"bt: record added 0 handle 0x([0-9a-f]+) name Java Push class (\w+)", text)
            if not m:
                failure = "the record was not added"
            else:
                handle = int(m.group(1), 16)
                if not int(m.group(2), 16) & 0x100000:
                    failure = "the class of device lacks the record's service class"
                with said.cond:
                    said.lines.clear()
                peer.stdin.write("search 0x1105\n")
                peer.stdin.flush()
                found = said.search_answer()
                transcript.append("peer search 0x1105: " + " | ".join(found))
                if not failure and found != ["found 0x%08x Java Push" % handle, "search done 1"]:
                    failure = "the peer did not find the handset's record"
        if not failure and not h.wait_log(b"bt: done", 120):
            failure = "the program did not end"
        if not failure:
            with said.cond:
                said.lines.clear()
            peer.stdin.write("search 0x1105\n")
            peer.stdin.flush()
            after = said.search_answer()
            transcript.append("peer search after removal: " + " | ".join(after))
            if after != ["search done 0"]:
                failure = "the peer still finds the removed record"
        lines = [l.strip() for l in open(h.logpath, errors="replace").read().splitlines()
                 if "bt: " in l]
        transcript += lines
        for w in WANT:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        if not failure and any("failed" in l for l in lines):
            failure = "the program failed"
    finally:
        try:
            peer.stdin.write("quit\n")
            peer.stdin.close()
        except OSError:
            pass
        try:
            peer.wait(10)
        except subprocess.TimeoutExpired:
            peer.kill()
            peer.wait()
        transcript.append("peer log: " + open(log.name, errors="replace").read()[-1500:])
        os.unlink(log.name)
        h.stop(failure)
    return verdict("bt_java_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
