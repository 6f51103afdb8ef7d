#!/usr/bin/env python3
"""The booted handset's infrared link from the control socket: "irda open" makes it listen,
the independent primary (irda_stack_peer.py "ias") finds it on the air, connects and asks its
IAS, "irda state" shows the link and the model together, "irda close" ends it.

usage: irda_boot_test.py BUILD_DIR"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import handset_control  # noqa: E402

failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL:", what, detail[-3000:] if detail else "")


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    build = sys.argv[1]
    work = tempfile.mkdtemp(prefix="irda-boot-")
    try:
        for name in ("nand.img", "sd.img"):
            shutil.copy(os.path.join(build, "images", name), os.path.join(work, name))
        sock = os.path.join(work, "control")
        logpath = os.path.join(work, "log")
        log = open(logpath, "wb")
        p = subprocess.Popen([os.path.join(build, "bin", "jcrvl"), "--nand", os.path.join(work, "nand.img"),
                              "--sd", os.path.join(work, "sd.img"), "--control", sock, "--limit", "120"],
                             stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        try:
            def command(line):
                return handset_control.command(sock, line)

            answer = ""
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                answer = command("irda open")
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
            answer = command("irda air tcp:%d" % listener.getsockname()[1])
            check("irda air", answer.startswith("ok"), answer)
            out, _ = peer.communicate(timeout=60)
            check("the peer found, connected and asked", peer.returncode == 0 and b"peer: ok" in out,
                  out.decode(errors="replace"))
            deadline = time.monotonic() + 5  # the link closes 50 ms after the UA to DISC
            while time.monotonic() < deadline and " lap NDM " not in command("irda state"):
                time.sleep(0.1)
            state = command("irda state")
            check("irda state shows the model and the link",
                  " frames_in=" in state and " link=open secondary lap NDM rate 9600 " in state
                  and state.endswith(" frames 80"),
                  state)
            check("irda close", command("irda close") == "ok closing")
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and " link=closed " not in command("irda state"):
                time.sleep(0.2)
            state = command("irda state")
            check("the link closes", " link=closed " in state, state)
        finally:
            p.kill()
            p.wait()
            log.close()
        if failures:
            print(open(logpath, errors="replace").read()[-4000:])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
