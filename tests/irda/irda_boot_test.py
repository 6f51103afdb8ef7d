#!/usr/bin/env python3
"""The booted handset's infrared link from the control socket: "irda open" makes it listen,
the independent primary (irda_stack_peer.py "ias") finds it on the air, connects and asks its
IAS, "irda state" shows the link and the model together, "irda close" ends it.

usage: irda_boot_test.py BUILD_DIR"""
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from booted_handset import BootedHandset  # noqa: E402

failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL:", what, detail[-3000:] if detail else "")


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    phone = BootedHandset(sys.argv[1], "irda-boot-")
    try:
        phone.start(120)
        answer = ""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            answer = phone.control("irda open")
            if answer.startswith("ok"):
                break
            time.sleep(0.5)  # the host port starts with the kernel
        check("irda open", answer.startswith("ok open secondary lap NDM"), answer)
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        peer = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "irda_stack_peer.py"),
                                 str(listener.fileno()), "ias"], pass_fds=[listener.fileno()],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        answer = phone.control("irda air tcp:%d" % listener.getsockname()[1])
        check("irda air", answer.startswith("ok"), answer)
        out, _ = peer.communicate(timeout=60)
        check("the peer found, connected and asked", peer.returncode == 0 and b"peer: ok" in out,
              out.decode(errors="replace"))
        deadline = time.monotonic() + 5  # the link closes 50 ms after the UA to DISC
        while time.monotonic() < deadline and " lap NDM " not in phone.control("irda state"):
            time.sleep(0.1)
        state = phone.control("irda state")
        check("irda state shows the model and the link",
              " frames_in=" in state and " link=open secondary lap NDM rate 9600 " in state
              and state.endswith(" frames 80"),
              state)
        check("irda close", phone.control("irda close") == "ok closing")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and " link=closed " not in phone.control("irda state"):
            time.sleep(0.2)
        state = phone.control("irda state")
        check("the link closes", " link=closed " in state, state)
    finally:
        phone.stop(bool(failures), tail=4000)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
