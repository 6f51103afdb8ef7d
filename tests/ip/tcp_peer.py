#!/usr/bin/env python3
"""The Linux end of a TUN device whose other side is the handset's TCP.

usage: tcp_peer.py echo DEVICE LOCAL HANDSET ECHO_PORT CLOSED_PORT
       tcp_peer.py sink LOCAL PORT BYTES

echo: configures DEVICE with LOCAL and a route to HANDSET; socat sends 1 MB to HANDSET:ECHO_PORT
and must get it back identical; a connect to CLOSED_PORT must be reset; then, with nftables
dropping one packet in twenty each way on DEVICE, 200 KB must still come back identical.
sink: socat listens on LOCAL:PORT, prints READY, and must receive BYTES of the pattern
byte i = i mod 251 before the handset closes. Prints one line per step, exits 0 when all hold.
"""
import os
import random
import socket
import subprocess
import sys
import tempfile
import time


def echo_through_socat(handset, port, size, seed, timeout):
    data = random.Random(seed).randbytes(size)
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in"), os.path.join(d, "out")
        with open(src, "wb") as f:
            f.write(data)
        t0 = time.time()
        with open(src, "rb") as fin, open(dst, "wb") as fout:
            # -t: after our end's EOF, wait for the echo until the handset closes.
            r = subprocess.run(["socat", "-t", str(timeout), "-T", str(timeout), "-",
                                "TCP:%s:%d,connect-timeout=10" % (handset, port)],
                               stdin=fin, stdout=fout, stderr=subprocess.PIPE, timeout=timeout + 30)
        took = time.time() - t0
        with open(dst, "rb") as f:
            back = f.read()
    if r.returncode != 0:
        print("SOCAT-FAILED", r.returncode, r.stderr.decode(errors="replace"), flush=True)
        return False
    if back != data:
        same = next((i for i in range(min(len(back), len(data))) if back[i] != data[i]), None)
        print("ECHO-DIFFERS got=%d sent=%d first-difference=%s" % (len(back), len(data), same),
              flush=True)
        return False
    print("ECHOED %d in %.1f s" % (size, took), flush=True)
    return True


def echo_main(dev, local, handset, port, closed):
    for cmd in (["ip", "addr", "add", local, "peer", handset, "dev", dev],
                ["ip", "link", "set", dev, "up"]):
        subprocess.run(cmd, check=True)
    print("UP", dev, flush=True)
    ok = echo_through_socat(handset, port, 1 << 20, 76, 120)

    s = socket.socket()
    s.settimeout(5)
    try:
        s.connect((handset, closed))
        print("CLOSED-PORT-ACCEPTED", flush=True)
        ok = False
    except ConnectionRefusedError:
        print("RESET", flush=True)
    except OSError as e:
        print("CLOSED-PORT", e, flush=True)
        ok = False
    finally:
        s.close()

    rules = ("table inet loss {\n chain out {\n type filter hook output priority 0;\n"
             " oifname \"%s\" numgen random mod 20 == 0 counter drop\n }\n"
             " chain in {\n type filter hook input priority 0;\n"
             " iifname \"%s\" numgen random mod 20 == 0 counter drop\n }\n}\n" % (dev, dev))
    subprocess.run(["nft", "-f", "-"], input=rules.encode(), check=True)
    print("LOSS 5%", flush=True)
    if not echo_through_socat(handset, port, 200 * 1024, 77, 240):
        ok = False
    dropped = subprocess.run(["nft", "list", "table", "inet", "loss"], capture_output=True,
                             text=True).stdout
    counts = [int(w.split()[1]) for w in dropped.split("counter")[1:]
              if len(w.split()) > 1 and w.split()[0] == "packets"]
    print("DROPPED", sum(counts), flush=True)
    if sum(counts) == 0:
        ok = False
    subprocess.run(["nft", "delete", "table", "inet", "loss"])
    return 0 if ok else 1


def sink_main(local, port, size):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "got")
        p = subprocess.Popen(["socat", "-u", "TCP-LISTEN:%d,bind=%s,reuseaddr" % (port, local),
                              "CREATE:" + out])
        for _ in range(100):  # until the port is open
            r = subprocess.run(["ss", "-ltnH", "sport = :%d" % port], capture_output=True,
                               text=True)
            if r.stdout.strip():
                break
            time.sleep(0.05)
        print("READY", flush=True)
        try:
            p.wait(timeout=120)
        except subprocess.TimeoutExpired:
            p.kill()
            print("SINK-TIMEOUT", flush=True)
            return 1
        with open(out, "rb") as f:
            got = f.read()
    want = bytes(i % 251 for i in range(size))
    if got != want:
        print("SINK-DIFFERS got=%d want=%d" % (len(got), len(want)), flush=True)
        return 1
    print("RECEIVED %d" % size, flush=True)
    return 0


if __name__ == "__main__":
    a = sys.argv
    if len(a) == 7 and a[1] == "echo":
        sys.exit(echo_main(a[2], a[3], a[4], int(a[5]), int(a[6])))
    if len(a) == 5 and a[1] == "sink":
        sys.exit(sink_main(a[2], int(a[3]), int(a[4])))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
