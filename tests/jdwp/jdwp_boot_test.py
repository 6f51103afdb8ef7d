#!/usr/bin/env python3
"""jdb over the booted image's USB Ethernet link, in a network namespace of the test's own (run
under unshare -rn): the application archive's one debuggable application (p.Prog, suspend=n)
is served, and starts a second debuggable process (p.Second, whose options ask for a suspend),
which is not: it runs at once, ends, and its port never answers, and its end leaves the first
one's agent listening. jdb attached to the first over the link gives what the same session
gives under the JDK's own agent (compared line by line, IDs aside).

usage: jdwp_boot_test.py BUILD CLASSES JDB JAVA"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from booted_handset import BootedHandset, verdict  # noqa: E402
import jdb_compare_test as jc  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
jc.JDB, jc.JAVA = sys.argv[3], sys.argv[4]
IFACE = f"hsj{os.getpid() % 10000}"
HANDSET, HOST = "192.168.254.1", "192.168.254.2"
PORT, SECOND_PORT = 8000, 8001
# p.Prog is loaded by the boot loader from the archive, and keeps its line-number and
# local-variable tables because its process is debugged. The second debuggable process
# (p.Second on port 8001, whose options ask for a suspend) is started by the first (l.Spawn)
# once that one has the agent: two lines of the table would race for it, and the one that
# starts its debugger thread first is served.
TABLE = f"dbg --debug port={PORT} --debug suspend=n l.Spawn p.Prog wait\n"


class Console:
    """The booted handset's console as the debuggee's output."""

    def __init__(self, h):
        self.h = h

    def read(self):
        return open(self.h.logpath, "rb").read().decode("utf-8", "replace")

    def wait_for(self, text, seconds=60):
        # The program's own line (the console also says "Init: started").
        pattern = re.compile(r"(?:^|\n)" + re.escape(text) + r"\r?\n")
        end = time.time() + seconds
        while time.time() < end:
            # The agents write their own lines on the same console meanwhile, and one may land
            # inside the program's line: those are taken out before the search.
            if pattern.search(re.sub(r"JDWP: [^\n]*\n", "", self.read())):
                return True
            time.sleep(0.1)
        return False


def apps_jar(work):
    jar = os.path.join(work, "apps.jar")
    with zipfile.ZipFile(jar, "w") as z:
        z.writestr("apps/table", TABLE)
        for name in ("Spawn.class", "Spawn$1.class"):
            z.write(os.path.join(CLASSES, "l", name), "l/" + name)
        for name in sorted(os.listdir(os.path.join(CLASSES, "p"))):
            if name.endswith(".class"):
                z.write(os.path.join(CLASSES, "p", name), "p/" + name)
    return jar


def answers_handshake(host, port):
    """Whether something on host:port answers the JDWP handshake."""
    try:
        with socket.create_connection((host, port), timeout=5) as k:
            k.settimeout(3)
            k.sendall(b"JDWP-Handshake")
            return k.recv(14) == b"JDWP-Handshake"
    except OSError:
        return False


def main():
    h = BootedHandset(BUILD, "jdwp-boot-")
    console = Console(h)
    failure, transcript = None, []
    try:
        h.put("/jre/lib/ext/apps.jar", apps_jar(tempfile.mkdtemp(dir=h.work)))
        h.start(400)
        if not console.wait_for("second process runs", 150):
            failure = "the second debuggable process did not run at once"
        elif console.read().count("JDWP: Waiting for connection...") != 2:
            failure = "not one debugger thread for each debuggable process"
        # The second process ends meanwhile; the first one's agent must still be there.
        time.sleep(3)
        if not failure:
            failure = h.usb_ethernet_up(IFACE, HOST + "/30", transcript)
        if not failure:
            if answers_handshake(HANDSET, SECOND_PORT):
                failure = "the second process's port answers"
        if not failure:
            got = jc.session(console, PORT, HANDSET)
            if f"JDWP: Connected to port={PORT}" not in console.read():
                failure = "the agent did not report the connection"
        if not failure:
            want = jc.java_session(CLASSES)
            if jc.compare(want, got):
                failure = "jdb over the link differs from the JDK's own agent"
    except (AssertionError, subprocess.SubprocessError, OSError) as e:
        failure = failure or f"{type(e).__name__}: {e}"
    finally:
        h.stop(failure)
    return verdict("jdwp_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
