#!/usr/bin/python3
"""usage: bench_dun [--benchmark_out=FILE]

Bytes per second through the Bluetooth dial-up port: the booted image runs a Java reader
(DunReader) on javax.comm's port "MODEM"; the independent remote host of bt_remote_host.py,
behind the chip model's tcp:PORT bridge, finds the modem service by SDP, opens a DLC to its
channel and writes 256 KiB (32 KiB with HANDSET_BENCH_QUICK) within the handset's credits. The
handset takes them over UART 1 at 921.6 kbaud. Beside it, in the same run, the same Python peer
writes the same bytes in the same pieces to a local pipe read by Python, each piece given its
time on a 921.6 kbaud line (10 bits a byte) before it is written, since a pipe has no line rate.
Both sides time from the first byte read to the last. Prints both rates and the ratio (target
<= 5); --benchmark_out=FILE writes both times as JSON."""
import os
import random
import re
import socket
import subprocess
import sys
import threading
import time

SOURCE = "@SOURCE_DIR@"
CLASSES = "@CLASSES@"
BUILD = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
for d in ("tests/support", "tests/ip", "tests/bluetooth"):
    sys.path.insert(0, os.path.join(SOURCE, d))
from booted_handset import BootedHandset  # noqa: E402
import bt_remote_host as rh  # noqa: E402
from bt_dun_boot_test import DUN, DunLink, dun_records  # noqa: E402

LINE_RATE = 921600  # the HCI UART's rate once the chip is up
PROPOSED_FRAME = 1000  # the DLC's frame size the peer proposes; the handset may answer less


def pieces(data, size):
    return [data[at:at + size] for at in range(0, len(data), size)]


def dun_seconds(data, transcript):
    """Seconds the Java reader took for data from its first byte to its last, or what failed."""
    h = BootedHandset(BUILD, "bench-dun-")
    ffs = os.path.join(h.work, "factory.ffs")  # factory mode keeps the Bluetooth UART
    subprocess.check_call([os.path.join(BUILD, "bin", "modemfw"), "ffs", ffs, "65536"])
    h.put("/gsm/factory.ffs", ffs)
    h.put_app("dun-bench", CLASSES, "DunReader", also=("ModemPortOnImage",))
    h.start(600)
    result = "the run ended early"
    try:
        result = transfer(h, data, transcript)
    finally:
        h.stop(result if isinstance(result, str) else None)
    return result


def transfer(h, data, transcript):
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    port = srv.getsockname()[1]
    if not h.wait_log(b"dun-bench: ready", 240):
        return "the reader did not start the profiles"
    rh.connect_remote(h, port, transcript)
    srv.settimeout(60)
    try:
        conn, _ = srv.accept()
    except socket.timeout:
        return "the link to the remote host did not come up"
    peer = rh.Peer(conn)
    threading.Thread(target=peer.run, daemon=True).start()
    records = dun_records(peer)
    if not records or records[0][2][:1] != [DUN] or not records[0][1]:
        return "no modem record found by SDP: %r" % (records,)
    link = peer.initiator = DunLink(peer, peer.open_channel(rh.RFCOMM_PSM))
    opened = link.open(records[0][1], PROPOSED_FRAME)
    if opened != "open":
        return "the DLC did not open: " + opened
    link.master = os.open(os.devnull, os.O_WRONLY)  # the handset sends nothing back
    if not h.wait_log(b"dun-bench: opened", 60):
        return "the reader did not open the port"
    transcript.append("DLC frames of %d bytes" % link.frame_size)
    for piece in [len(data).to_bytes(4, "big")] + pieces(data, link.frame_size):
        with link.cond:
            if not link.cond.wait_for(lambda: link.credits > 0, 30):
                return "the handset gave no credits"
            link.credits -= 1
        link.send(link.dlci, rh.UIH, piece, cr=True)
    if not h.wait_log(b"dun-bench: read ", 120):
        return "the reader did not finish"
    text = open(h.logpath, errors="replace").read()
    m = re.search(r"dun-bench: read (\d+) sum (-?\d+) ms (\d+)", text)
    if not m or int(m.group(1)) != len(data) or \
            int(m.group(2)) & 0xFFFFFFFF != sum(data) & 0xFFFFFFFF:
        return "the reader got other bytes: %s" % (m.group(0) if m else "no result")
    transcript.append(m.group(0))
    return int(m.group(3)) / 1000.0


def pipe_seconds(data, frame):
    """The same pieces written to a pipe at the line's rate and read by Python: seconds from the
    first byte read to the last."""
    r, w = os.pipe()
    times = []

    def reader():
        got, first = 0, None
        while got < len(data):
            n = len(os.read(r, 65536))
            if first is None:
                first = time.monotonic()
            got += n
        times.append(time.monotonic() - first)

    t = threading.Thread(target=reader)
    t.start()
    per_byte = 10.0 / LINE_RATE
    free = time.monotonic()
    for piece in pieces(data, frame):
        free += len(piece) * per_byte  # the piece has crossed the line
        while time.monotonic() < free:
            time.sleep(max(0.0, free - time.monotonic()))
        os.write(w, piece)
    t.join()
    os.close(r)
    os.close(w)
    return times[0]


def main():
    out = None
    for a in sys.argv[1:]:
        if a in ("-h", "--help"):
            print(__doc__)
            return 0
        if a.startswith("--benchmark_out="):
            out = a[len("--benchmark_out="):]
        elif not a.startswith("--benchmark_"):
            print("bench_dun: unknown option " + a, file=sys.stderr)
            return 2
    size = (32 if os.environ.get("HANDSET_BENCH_QUICK") else 256) << 10
    data = random.Random(59).randbytes(size)
    transcript = []
    ours = dun_seconds(data, transcript)
    if isinstance(ours, str):
        print("\n".join(transcript))
        print("bench_dun: " + ours, file=sys.stderr)
        return 1
    frame = int(re.search(r"frames of (\d+)", " ".join(transcript)).group(1))
    theirs = pipe_seconds(data, frame)
    kib = size / 1024.0
    print("\n".join(transcript))
    print("%.0f KiB through the Bluetooth dial-up port to a Java reader: %.3f s (%.0f KiB/s); "
          "to a Python reader on a pipe at the line rate: %.3f s (%.0f KiB/s)"
          % (kib, ours, kib / ours, theirs, kib / theirs))
    print("\nBluetooth dial-up port / pipe at the line rate: %.2f (target <= 5)" % (ours / theirs))
    if out:
        row = ('{"name": "%s", "run_name": "%s", "iterations": 1, "real_time": %.6f, '
               '"cpu_time": %.6f, "time_unit": "s"}')
        with open(out, "w") as f:
            f.write('{"context": {"executable": "bench_dun"}, "benchmarks": [%s, %s]}\n' % (
                row % ("BM_DunToJavaReader", "BM_DunToJavaReader", ours, ours),
                row % ("BM_PipeAtLineRate", "BM_PipeAtLineRate", theirs, theirs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
