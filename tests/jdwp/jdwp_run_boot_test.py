#!/usr/bin/env python3
"""jdb's own way into a program on the booted image, over its USB Ethernet link in a network
namespace of the test's own (run under unshare -rn): the application archive's one application
(p.Steps) is debuggable and held at its start, as the debugger option's default has it. jdb
attached over the link is told that the VM started, its breakpoint set before run is hit in the
program's main, cont lets it go on, and the program's output shows that it ran to its end.

usage: jdwp_run_boot_test.py BUILD CLASSES JDB"""
import os
import re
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
jc.JDB = sys.argv[3]
IFACE = f"hsr{os.getpid() % 10000}"
HANDSET, HOST = "192.168.254.1", "192.168.254.2"
PORT = 8000
TABLE = f"steps --debug port={PORT} p.Steps\n"


def console_lines(h):
    """The program's own lines on the console (the agent's lines, which may land inside one of
    them, taken out)."""
    text = open(h.logpath, "rb").read().decode("utf-8", "replace")
    return re.sub(r"JDWP: [^\n]*\n", "", text).replace("\r", "").split("\n")


def wait_console(h, line, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if line in console_lines(h):
            return True
        time.sleep(0.1)
    return False


def apps_jar(work):
    jar = os.path.join(work, "apps.jar")
    with zipfile.ZipFile(jar, "w") as z:
        z.writestr("apps/table", TABLE)
        z.write(os.path.join(CLASSES, "p", "Steps.class"), "p/Steps.class")
    return jar


def session(h, transcript):
    """jdb attached over the link: stop at, run, clear and cont, each waited for by what jdb
    prints. None, or what failed (with all that jdb printed in the transcript)."""
    jdb = jc.attach([jc.JDB, "-attach", "%s:%d" % (HANDSET, PORT)])
    try:
        if not jdb.wait_for("VM Started:", jc.DEADLINE):
            return "jdb was not told that the VM started"
        jc.settle(jdb, jdb.read().find("VM Started:"))
        told = jc.command(jdb, "stop at p.Steps:10")
        if not re.search(r"\b(?:Set|Deferring) breakpoint p\.Steps:10\b", told):
            return "jdb did not take the breakpoint"
        hit = jc.command_until(jdb, "run", ("Breakpoint hit",) + jc.STUCK)
        if not re.search(r"Breakpoint hit: .*p\.Steps\.main\(\), line=10\b", hit):
            return "jdb's run did not reach the breakpoint in p.Steps.main"
        if "started" not in console_lines(h):
            return "the program's output before the breakpoint is missing"
        if "done 16" in console_lines(h):
            return "the program ran past the breakpoint"
        jc.command(jdb, "clear p.Steps:10")
        end = jc.command_until(jdb, "cont", ("The application exited", "Breakpoint hit")
                               + jc.STUCK)
        if not wait_console(h, "done 16", jc.DEADLINE):
            return "the program did not run to its end after cont"
        if "The application exited" not in end:
            return "jdb was not told that the application exited"
        return None
    finally:
        jdb.end()
        transcript.append("jdb printed:\n" + jdb.read())


def main():
    h = BootedHandset(BUILD, "jdwp-run-boot-")
    failure, transcript = None, []
    try:
        h.put("/jre/lib/ext/apps.jar", apps_jar(tempfile.mkdtemp(dir=h.work)))
        h.start(400)
        if not h.wait_log(b"JDWP: Waiting for connection...", 150):
            failure = "the debuggable application's agent did not start"
        elif not h.wait_log(b"Init: started", 150):
            failure = "the start-up did not finish beside the held application"
        elif "started" in console_lines(h):
            failure = "the application ran before a debugger let it"
        if not failure:
            failure = h.usb_ethernet_up(IFACE, HOST + "/30", transcript)
        if not failure:
            failure = session(h, transcript)
    except (AssertionError, subprocess.SubprocessError, OSError) as e:
        failure = failure or f"{type(e).__name__}: {e}"
    finally:
        h.stop(failure)
    return verdict("jdwp_run_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
