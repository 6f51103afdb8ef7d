#!/usr/bin/env python3
"""jdwpc's session commands, run as a person would type them, against p.Steps under jrun --debug
and against the same class files under the JDK's own agent (java -Xint -agentlib:jdwp): a
breakpoint by class and line, frames, locals, steps INTO, OUT and OVER, and an invocation. The
two transcripts must be the same line for line, thread IDs aside.

usage: jdwpc_cli_test.py JDWPC JRUN CLASSES JAVA
"""
import os
import re
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pipe import Pipe  # noqa: E402

SESSION = ["break", "Lp/Steps;", "18", "+", "frames", "+", "locals", "+", "step", "into", "+",
           "step", "out", "+", "step", "over", "+", "locals", "+", "invoke", "Lp/Steps;", "twice",
           "I:21", "+", "invoke", "Lp/Steps;", "boom", "I:1"]


def free_port():
    with socket.socket() as k:
        k.bind(("127.0.0.1", 0))
        return k.getsockname()[1]


def transcript(jdwpc, args, port):
    program = Pipe(args)
    try:
        r = subprocess.run([sys.executable, jdwpc, "--port", str(port), "--timeout", "30"] + SESSION,
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise AssertionError("jdwpc failed (%d): %s%s" % (r.returncode, r.stdout, r.stderr))
        if not program.wait_for("done 16", 60):
            raise AssertionError("the program did not end after the session: " + program.read())
        lines = [re.sub(r"0x[0-9a-f]+", "ID", l) for l in r.stdout.splitlines()]
        return lines
    finally:
        program.end()


def main():
    jdwpc, jrun, classes, java = sys.argv[1:5]
    port = free_port()
    ours = transcript(jdwpc, [jrun, "--debug", "port=%d" % port, "--debug", "suspend=y", "-cp",
                              classes, "p.Steps"], port)
    port = free_port()
    theirs = transcript(jdwpc, [java, "-Xint", "-agentlib:jdwp=transport=dt_socket,server=y,"
                                "suspend=y,address=127.0.0.1:%d" % port, "-cp", classes, "p.Steps"],
                        port)
    print("\n".join(ours))
    want = ["breakpoint ID work:18", "work:18", "main:10", "x = 0", "step twice:23", "step work:18",
            "step work:19", "x = 0", "y = 0", "result I 42", "exception ID"]
    failures = 0
    for what, got, expected in (("the JDK's agent", ours, theirs), ("the expected session", ours, want)):
        if got != expected:
            failures += 1
            print("DIFFERENT from %s:\n  ours:   %r\n  theirs: %r" % (what, got, expected))
    print("%d passed, %d failed" % (2 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
