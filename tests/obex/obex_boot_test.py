#!/usr/bin/env python3
"""The OBEX servers on the booted system image over the USB OBEX port: the control socket's
"obex start usb" creates them with flash roots, the independent Python client
(obex_client_peer.py) runs its checks on the port's pty host end, and obexftp over a TCP bridge
(socat) to the same pty lists the folder the client left and fetches and sends files; "obex
state" lists the servers with their clients.

usage: obex_boot_test.py BUILD"""
import os
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402


def obexftp(pty, port, args, cwd):
    """One obexftp run through a bridge of its own; its output."""
    bridge = subprocess.Popen(["socat", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % port,
                               pty + ",rawer"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    try:
        r = subprocess.run(["obexftp", "-n", "127.0.0.1:%d" % port] + args, cwd=cwd,
                           capture_output=True, timeout=120)
        out = (r.stdout + r.stderr).decode(errors="replace")
    finally:
        try:
            bridge.wait(timeout=10)
        except subprocess.TimeoutExpired:
            bridge.kill()
            bridge.wait()
    return out


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    h = BootedHandset(sys.argv[1], "obex-boot-")
    # The servers come from the control socket here: an application table without the OBEX
    # service, which would have made them first.
    jar = os.path.join(h.work, "apps.jar")
    with zipfile.ZipFile(jar, "w") as z:
        z.writestr("apps/table", "# no applications\n")
    h.put("/jre/lib/ext/apps.jar", jar)
    h.start(240)
    failure, transcript = None, []
    host = tempfile.mkdtemp(prefix="obex-host-")
    try:
        answer = ""
        for _ in range(120):  # the host port answers once the kernel runs
            answer = h.control("obex start usb")
            if answer.startswith("ok"):
                break
            time.sleep(0.5)
        transcript.append("obex start usb -> " + answer)
        if answer != "ok 3 servers made on usb":
            failure = "obex start usb"
        pty = ""
        if not failure:
            for _ in range(100):
                pty = h.control("usb host serial obex")
                if pty.startswith("ok /dev/"):
                    break
                time.sleep(0.2)
            transcript.append("usb host serial obex -> " + pty)
            if not pty.startswith("ok /dev/"):
                failure = "no OBEX pty"
        if not failure:
            pty = pty.split()[1]
            r = subprocess.run([sys.executable, os.path.join(HERE, "obex_client_peer.py"), pty,
                                "checks", host], capture_output=True, timeout=300)
            out = (r.stdout + r.stderr).decode(errors="replace")
            transcript.append(out.strip())
            if r.returncode != 0:
                failure = "the Python client's checks"
        if not failure:
            port = 20000 + os.getpid() % 20000
            listing = obexftp(pty, port, ["-l", "/"], host)
            transcript.append("obexftp -l / -> " + listing.strip())
            if '<file name="small.bin" size="3000"' not in listing or \
                    '<folder name="sub"' not in listing:
                failure = "obexftp's listing"
        if not failure:
            out = obexftp(pty, port, ["-c", "sub", "-g", "inner.txt"], host)
            transcript.append("obexftp -g inner.txt -> " + out.strip())
            got = open(os.path.join(host, "inner.txt"), "rb").read() \
                if os.path.exists(os.path.join(host, "inner.txt")) else b""
            if got != b"inside":
                failure = "obexftp fetched %r" % got
        if not failure:
            with open(os.path.join(host, "up.txt"), "wb") as f:
                f.write(b"sent by obexftp to the handset\n" * 100)
            out = obexftp(pty, port, ["-p", "up.txt"], host)
            transcript.append("obexftp -p up.txt -> " + out.strip())
            os.rename(os.path.join(host, "up.txt"), os.path.join(host, "sent.txt"))
            out = obexftp(pty, port, ["-g", "up.txt"], host)
            back = open(os.path.join(host, "up.txt"), "rb").read() \
                if os.path.exists(os.path.join(host, "up.txt")) else b""
            if back != open(os.path.join(host, "sent.txt"), "rb").read():
                failure = "the file obexftp sent did not come back whole"
        if not failure:
            state = h.control("obex state")
            transcript.append("obex state -> " + state)
            if not state.startswith("ok usb=running") or state.count(" usb queue=") != 3 or \
                    state.count(" client 0x") != 3:
                failure = "obex state"
    finally:
        h.stop(failure)
        subprocess.run(["rm", "-rf", host])
    return verdict("obex_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
