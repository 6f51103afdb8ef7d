#!/usr/bin/env python3
"""The handset's own OBEX service on the booted system image: the default application table
starts it, it makes the servers served by Java and starts the USB transport's thread when the
USB function announces the port. The independent Python client (obex_client_peer.py "keeps")
runs its Folder Browsing and Object Push checks on the port's pty host end through the
service's object store. Then the IrDA link is opened and the same client, carried through
IAS and TinyTP by the independent IrDA primary (irda_obex_peer.py), puts and gets a file over
the IrOBEX port, whose thread the service starts when the port is announced. Then the handset
is stopped and the objects the clients sent are read back from the flash image with nandimg,
byte for byte.

usage: obex_service_boot_test.py BUILD"""
import os
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

# What the client's checks send (obex_client_peer.py).
BIG = bytes((i * 7 + i // 251) & 0xFF for i in range(100 * 1024))
IR = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(3000))  # irda_obex_peer.py's
CARD = b"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Peer;Python\r\nTEL:+15550100\r\nEND:VCARD\r\n"


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build = sys.argv[1]
    h = BootedHandset(build, "obex-service-")
    h.start(300)
    failure, transcript = None, []
    host = tempfile.mkdtemp(prefix="obex-service-host-")
    try:
        if not h.wait_log(b"obex: serving on queue 0 (start 0)", 200):
            failure = "the OBEX service did not start"
        if not failure:
            failure = h.usb_host_configure(transcript)
        state = ""
        for _ in range(100 if not failure else 0):
            state = h.control("obex state")
            if state.startswith("ok usb=running"):
                break
            time.sleep(0.2)
        if not failure:
            transcript.append("obex state -> " + state)
            if not state.startswith("ok usb=running") or state.count(" usb queue=") != 3:
                failure = "the service's USB servers and thread"
        pty = ""
        if not failure:
            pty = h.control("usb host serial obex")
            transcript.append("usb host serial obex -> " + pty)
            if not pty.startswith("ok /dev/"):
                failure = "no OBEX pty"
        if not failure:
            r = subprocess.run([sys.executable, os.path.join(HERE, "obex_client_peer.py"),
                                pty.split()[1], "keeps", host], capture_output=True, timeout=300)
            transcript.append((r.stdout + r.stderr).decode(errors="replace").strip())
            if r.returncode != 0:
                failure = "the Python client's checks"
        if not failure:
            answer = h.control("irda open")
            transcript.append("irda open -> " + answer)
            if not answer.startswith("ok open secondary"):
                failure = "irda open"
        if not failure:
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            # The system's Python, which has the IrDA peer's CRC module (python3-crcmod).
            peer = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "irda_obex_peer.py"),
                                     str(listener.fileno()), "obex", "3000"],
                                    pass_fds=[listener.fileno()], stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
            answer = h.control("irda air tcp:%d" % listener.getsockname()[1])
            transcript.append("irda air -> " + answer)
            try:
                out, _ = peer.communicate(timeout=120)
            except subprocess.TimeoutExpired:
                peer.kill()
                out, _ = peer.communicate()
            listener.close()
            transcript.append(out.decode(errors="replace").strip())
            if peer.returncode != 0 or b"peer: ok" not in out:
                failure = "the Python client over IrDA"
        if h.process:
            h.process.kill()
            h.process.wait()
            h.process = None
        for path, want in (("/service/ft/big.bin", BIG), ("/service/ft/sub/inner.txt", b"inside"),
                           ("/service/ft/small.bin", BIG[:3000]), ("/service/op/peer.vcf", CARD),
                           ("/service/ft/ir.bin", IR)):
            if failure:
                break
            r = subprocess.run([os.path.join(build, "bin", "nandimg"), "get", h.nand, "1", path],
                               capture_output=True)
            transcript.append("flash %s: %d bytes" % (path, len(r.stdout)))
            if r.returncode != 0 or r.stdout != want:
                failure = "the flash holds other bytes for " + path
    finally:
        h.stop(failure)
        subprocess.run(["rm", "-rf", host])
    return verdict("obex_service_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
