#!/usr/bin/env python3
"""javax.comm's Bluetooth modem port on the booted image. A Java program (java/CommOnImage)
starts the serial profiles and waits for the port "MODEM"; the independent remote host of
bt_remote_host.py, behind the chip model's tcp:PORT bridge, pages the handset, finds the modem
service by SDP and opens a DLC of its own to its channel with DTR, RTS and DV on. The program
opens the port through CommPortIdentifier, reports the peer's signals, answers four blocks of
1024 bytes with each block reversed, drops DTR, times out a read and closes the port; the test
compares what came back with what it sent and the handset's V.24 bytes with what the program
set.

usage: bt_comm_boot_test.py BUILD CLASSES_DIR"""
import os
import random
import select
import socket
import subprocess
import sys
import threading
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "ip"))
sys.path.insert(0, HERE)
from booted_handset import BootedHandset, verdict  # noqa: E402
import bt_remote_host as rh  # noqa: E402
from bt_dun_boot_test import DUN, DunLink, dun_records  # noqa: E402

WANT = [
    "comm: init 0",
    "comm: serial profiles 0",
    "comm: scan 0",
    "comm: opened MODEM com.veltra.comm.BluetoothPort",
    "comm: signals cts true dsr true cd true ri false",
    "comm: echoed 4096",
    "comm: dtr false",
    "comm: late read Read timed out",
    "comm: after close Port Closed",
    "comm: done",
]


def read_exactly(fd, n, seconds):
    got, end = b"", time.monotonic() + seconds
    while len(got) < n and time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            got += os.read(fd, n - len(got))
    return got


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build, classes = sys.argv[1], sys.argv[2]
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    port = srv.getsockname()[1]
    h = BootedHandset(build, "bt-comm-")
    ffs = os.path.join(h.work, "factory.ffs")  # factory mode keeps the Bluetooth UART
    subprocess.check_call([os.path.join(build, "bin", "modemfw"), "ffs", ffs, "65536"])
    h.put("/gsm/factory.ffs", ffs)
    h.put_app("comm", classes, "CommOnImage", also=("ModemPortOnImage",))
    h.start(400)
    failure, transcript = None, []
    stop = threading.Event()
    link = None
    try:
        if not h.wait_log(b"comm: ready", 180):
            failure = "the program did not start the profiles"
        if not failure:
            answer = rh.connect_remote(h, port, transcript)
            transcript.append("bt remote connect -> " + answer)
            srv.settimeout(60)
            try:
                conn, _ = srv.accept()
            except socket.timeout:
                failure = "the link to the remote host did not come up"
        if not failure:
            peer = rh.Peer(conn)
            threading.Thread(target=peer.run, daemon=True).start()
            records = dun_records(peer)
            transcript.append("dial-up records: %r" % (records,))
            if not records or records[0][0] != "MODEM" or records[0][2][:1] != [DUN]:
                failure = "no modem record found by SDP"
        if not failure:
            cid = peer.open_channel(rh.RFCOMM_PSM)
            link = peer.initiator = DunLink(peer, cid)
            opened = link.open(records[0][1])
            transcript.append("DLC to channel %d: %s" % (records[0][1], opened))
            if opened != "open":
                failure = "the DLC did not open"
        if not failure and not h.wait_log(b"comm: opened", 60):
            failure = "the program did not open the port"
        if not failure:
            master, slave = os.openpty()
            tty.setraw(slave)
            threading.Thread(target=link.carry, args=(master, stop), daemon=True).start()
            rng = random.Random(58)
            for b in range(4):
                block = bytes(rng.randrange(256) for _ in range(1024))
                os.write(slave, block)
                back = read_exactly(slave, 1024, 20)
                if back != block[::-1]:
                    failure = "block %d came back as %d bytes, not reversed" % (b, len(back))
                    break
            transcript.append("DLC bytes in %d out %d" % (link.bytes_in, link.bytes_out))
        if not failure and not h.wait_log(b"comm: done", 60):
            failure = "the program did not end"
        if link:
            transcript.append("handset V.24 bytes: %s" % ["%02x" % s for s in link.signals])
        lines = [l.strip() for l in open(h.logpath, errors="replace").read().splitlines()
                 if "comm: " in l]
        transcript += lines
        for w in WANT:
            if not failure and not any(l.endswith(w) for l in lines):
                failure = "missing line " + w
        # DTR is the handset's ready-to-communicate bit: on at first, then dropped.
        if not failure and not (any(s & 0x04 for s in link.signals) and
                                not link.signals[-1] & 0x04):
            failure = "the peer did not see DTR drop"
        if not failure and not link.close():
            failure = "the handset did not answer the DLC's close"
    finally:
        stop.set()
        h.stop(failure)
    return verdict("bt_comm_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
