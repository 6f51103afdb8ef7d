#!/usr/bin/env python3
"""A control-socket connection belongs to one boot: when the image restarts (here each time an
Init.main that stays twenty seconds returns), the connection is closed, so that a client waiting
for an answer learns at once that the boot which was to give it is gone, and the next boot's
socket answers."""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1]
HELD_VPK = os.path.join(BUILD, "images", "held_20s", "rt.vpk")


def banners(path):
    with open(path, "rb") as f:
        return f.read().count(b"\nVeltra OS ")


def main():
    work = tempfile.mkdtemp(prefix="control-restart-")
    for name in ("nand.img", "sd.img"):
        shutil.copy(os.path.join(BUILD, "images", name), os.path.join(work, name))
    subprocess.check_call([os.path.join(BUILD, "bin", "nandimg"), "put", os.path.join(work, "nand.img"),
                           "0", "/jre/lib/ext/rt.vpk", HELD_VPK])
    sock, logpath = os.path.join(work, "control.sock"), os.path.join(work, "log")
    log = open(logpath, "wb")
    p = subprocess.Popen([os.path.join(BUILD, "bin", "jcrvl"), "--nand", os.path.join(work, "nand.img"),
                          "--sd", os.path.join(work, "sd.img"), "--control", sock, "--limit", "90"],
                         stdout=log, stderr=log, stdin=subprocess.DEVNULL)
    failure = None
    try:
        s = None
        for _ in range(300):
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(sock)
                break
            except OSError:
                s = None
                time.sleep(0.1)
        if not s:
            failure = "the control socket never listened"
        else:
            boots = banners(logpath)
            s.settimeout(60)
            try:
                got = s.recv(100)
                if got:
                    failure = f"an answer to nothing: {got!r}"
                elif banners(logpath) == boots and p.poll() is None:
                    # Closed before the next banner: the restart's exec may still be printing it.
                    time.sleep(1)
            except socket.timeout:
                failure = "the connection stayed open across the restart"
            if not failure and banners(logpath) <= boots:
                failure = "the connection closed without a restart"
            if not failure:
                s2 = None
                for _ in range(100):
                    try:
                        s2 = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                        s2.settimeout(10)
                        s2.connect(sock)
                        s2.sendall(b"help\n")
                        if s2.recv(4096).startswith(b"ok commands:"):
                            break
                    except OSError:
                        pass
                    s2 = None
                    time.sleep(0.05)
                if not s2:
                    failure = "no later boot answered on the socket"
    finally:
        p.kill()
        p.wait()
        if failure:
            sys.stdout.write(open(logpath, errors="replace").read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)
    print("control_restart_test:", "FAIL: " + failure if failure else "passed")
    return 1 if failure else 0


if __name__ == "__main__":
    sys.exit(main())
