#!/usr/bin/env python3
"""The JDK's jdb attached to a program under jrun --debug, beside the same jdb session against
the same class files under java -agentlib:jdwp: the threads' listing shows the program's main
thread, where shows its frames of the program's classes, and print, dump and locals give the same
lines (IDs, addresses and counters aside). A program held at its start (suspend, the default)
is reported started when jdb attaches, jdb's run lets it go to a breakpoint, and at its end jdb
says the application exited.

usage: jdb_compare_test.py JRUN CLASSES [JDB] [JAVA]
"""
import os
import re
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pipe import Pipe  # noqa: E402

# The programs compared (set by main, or by a test that imports this one).
JDB, JAVA = "jdb", "java"
# How long jdb's answers may take, even with a JVM on each side started on two loaded cores.
DEADLINE = 120


def free_port():
    with socket.socket() as k:
        k.bind(("127.0.0.1", 0))
        return k.getsockname()[1]


ENDS_IN_PROMPT = re.compile(r"(?:\S+\[\d+\]|>) $")


def settle(jdb, before, quiet=0.4, seconds=DEADLINE):
    """What jdb printed from offset before on, once it has shown its prompt again and then been
    quiet for a while."""
    deadline = time.time() + seconds
    last, size = time.time(), len(jdb.read())
    while time.time() < deadline:
        time.sleep(0.05)
        text = jdb.read()
        if len(text) != size:
            size, last = len(text), time.time()
        elif (len(text) > before and ENDS_IN_PROMPT.search(text[before:])
              and time.time() - last > quiet):
            break
    return jdb.read()[before:]


def command(jdb, line, quiet=0.4, seconds=DEADLINE):
    """Sends one jdb command; its output once jdb has shown its prompt again and then been
    quiet for a while."""
    before = len(jdb.read())
    jdb.proc.stdin.write((line + "\n").encode())
    jdb.proc.stdin.flush()
    return settle(jdb, before, quiet, seconds)


def command_until(jdb, line, markers, seconds=DEADLINE):
    """Sends one jdb command; its output once one of the markers (a text or several) has come
    and jdb is quiet again."""
    if isinstance(markers, str):
        markers = (markers,)
    before = len(jdb.read())
    jdb.proc.stdin.write((line + "\n").encode())
    jdb.proc.stdin.flush()
    deadline = time.time() + seconds
    while (time.time() < deadline and jdb.proc.poll() is None
           and not any(m in jdb.read()[before:] for m in markers)):
        time.sleep(0.05)
    size, last = len(jdb.read()), time.time()
    while time.time() < deadline and time.time() - last < 0.8:
        time.sleep(0.05)
        if len(jdb.read()) != size:
            size, last = len(jdb.read()), time.time()
    return jdb.read()[before:]


PROMPT = re.compile(r"^(?:(?:\S+\[\d+\]|>) ?)+")


def lines(text):
    out = []
    for line in text.splitlines():
        line = PROMPT.sub("", line).rstrip()
        line = re.sub(r"\bid=\d+", "id=*", line)
        if line:
            out.append(line)
    return out


def attach(args, seconds=DEADLINE):
    """jdb attached to its debuggee, once jdb says so. Nothing tells when a debuggee that starts
    suspended listens, and on a loaded machine jdb may try first: a refused connection is tried
    again (a probe of the port would be taken for the debugger). A failure tells what jdb
    printed."""
    deadline = time.time() + seconds
    while True:
        jdb = Pipe(args)
        if jdb.wait_for("Initializing jdb", max(1.0, deadline - time.time())):
            return jdb
        refused = jdb.proc.poll() is not None and "Connection refused" in jdb.read()
        jdb.end()
        if not refused or time.time() >= deadline:
            raise AssertionError("jdb did not attach within %d s (%s); it printed:\n%s" % (
                seconds, "refused" if refused else "exit status %s" % jdb.proc.returncode,
                jdb.read()))
        time.sleep(0.2)


def session(debuggee, port, host="127.0.0.1"):
    """The same jdb commands against a debuggee that runs p.Prog; what each answered. The
    debuggee has wait_for(text) and read() of what it printed."""
    if not debuggee.wait_for("started", DEADLINE):
        raise AssertionError("the program did not start: " + debuggee.read())
    jdb = attach([JDB, "-attach", "%s:%d" % (host, port)])
    try:
        time.sleep(1)
        answers = {}
        answers["suspend"] = lines(command(jdb, "suspend"))
        threads = command(jdb, "threads")
        # The program's main thread: the one whose stack holds p.Prog.main.
        # (A process's first thread on the handset is a JProcThread.)
        ids = re.findall(r"\((?:java\.lang\.Thread|com\.veltra\.jproc\.JProcThread)\)(\d+)\s+(\S+)",
                         threads)
        main_id = None
        for tid, name in ids:
            frames = command(jdb, "where " + tid)
            if "p.Prog.main" in frames:
                main_id, where = tid, frames
                break
        if main_id is None:
            raise AssertionError("no thread runs p.Prog.main:\n" + threads)
        answers["threads"] = [l for l in lines(threads) if l.startswith("Group") is False
                              and re.search(r"\)%s\s" % main_id, l)]
        # Frames of the program's own classes (native frames are a VM's own business).
        frames = [re.sub(r"^\s*\[\d+\]\s*", "", l) for l in lines(where)]
        answers["where"] = [f for f in frames if f.startswith("p.")]
        command(jdb, "thread " + main_id)
        above = next(i for i, f in enumerate(frames) if f.startswith("p.Prog.main"))
        if above:
            command(jdb, "up %d" % above)
        for expression in ("p.Prog.greeting", "p.Prog.numbers", "p.Prog.numbers[2]",
                           "p.Prog.words[1]", "p.Prog.big", "p.Prog.empty.length", "args"):
            answers["print " + expression] = lines(command(jdb, "print " + expression))
        answers["dump p.Prog.holder"] = lines(command(jdb, "dump p.Prog.holder"))
        local_lines = lines(command(jdb, "locals"))
        answers["locals"] = [re.sub(r"= \d+$", "= N", l) for l in local_lines]
        command(jdb, "resume")
        jdb.proc.stdin.write(b"exit\n")
        jdb.proc.stdin.flush()
        jdb.proc.wait(20)
        return answers
    finally:
        jdb.end()


STEP_COMMANDS = ["stop at p.Steps:10", "resume", "where", "locals", "step", "next", "step up",
                 "next", "eval p.Steps.twice(21)", "print p.Steps.greet(\"x\", 5)",
                 "clear p.Steps:10", "cont"]


def step_lines(text):
    """jdb's lines with thread names, IDs and counters aside."""
    out = []
    for line in lines(text):
        line = re.sub(r'"thread=[^"]*"', '"thread=T"', line)
        line = re.sub(r"instance of ([\w.$]+)\(id=\d+\)", r"instance of \1(id=*)", line)
        if line.startswith("Set deferred") or line.startswith("Deferring"):
            line = "deferred breakpoint"
        out.append(line)
    return out


def steps_session(debuggee, port, classes, host="127.0.0.1"):
    """jdb's breakpoint, steps and evaluations in p.Steps, which starts suspended: what each
    command answered."""
    jdb = attach([JDB, "-sourcepath", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                    "programs", "peer"),
                  "-attach", "%s:%d" % (host, port)])
    try:
        time.sleep(1)
        answers = {}
        for i, c in enumerate(STEP_COMMANDS):
            if c == "cont":
                # The program runs to its end; what each jdb says then is its own business.
                jdb.proc.stdin.write(b"cont\n")
                jdb.proc.stdin.flush()
                continue
            if c == "resume":
                text = command_until(jdb, c, "Breakpoint hit")
                text = text[text.find("Breakpoint hit"):]
            else:
                text = command(jdb, c, quiet=0.8)
            answers["%02d %s" % (i, c)] = step_lines(text)
        if not debuggee.wait_for("done 16", DEADLINE):
            raise AssertionError("the program did not go on: %s\njdb: %r" % (debuggee.read(), answers))
        jdb.proc.stdin.write(b"exit\n")
        jdb.proc.stdin.flush()
        try:
            jdb.proc.wait(20)
        except subprocess.TimeoutExpired:
            pass
        return answers
    finally:
        jdb.end()


RUN_COMMANDS = ["stop at p.Steps:10", "run", "clear p.Steps:10", "cont"]
# What jdb answers when a command cannot go on, so that a failure need not wait for the deadline.
STUCK = ("Nothing suspended.", "The application has been disconnected")


def run_session(debuggee, port, host="127.0.0.1"):
    """jdb's own way into p.Steps held at its start: the VM's start that jdb is told of when it
    attaches, a breakpoint, run to it, and on to the program's end; what jdb said to each."""
    jdb = attach([JDB, "-attach", "%s:%d" % (host, port)])
    try:
        answers = {}
        jdb.wait_for("VM Started:", DEADLINE)
        start = jdb.read().find("VM Started:")
        # jdb's first prompt may land inside the line it prints for the event.
        told = settle(jdb, start).replace(" > ", " ") if start >= 0 else ""
        answers["attach"] = lines(told)
        for i, c in enumerate(RUN_COMMANDS):
            if c == "run":
                text = command_until(jdb, c, ("Breakpoint hit",) + STUCK)
            elif c == "cont":
                text = command_until(jdb, c, ("The application exited", "Breakpoint hit") + STUCK)
            else:
                text = command(jdb, c)
            answers["%02d %s" % (i, c)] = lines(text)
        if start < 0:
            print("jdb was not told that the VM started; it printed:\n" + jdb.read())
        return answers
    finally:
        jdb.end()


def java_session(classes):
    """The session against the JDK's own agent on the same class files."""
    port = free_port()
    java = Pipe([JAVA, "-Xint",
                 "-agentlib:jdwp=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:%d" % port,
                 "-cp", classes, "p.Prog", "wait"])
    try:
        return session(java, port)
    finally:
        java.end()


def compare_steps(want, got):
    """The stepping session's answers beside the JDK's; the number of differences."""
    failures = 0
    for key in want:
        w, g = want[key], got.get(key)
        if "locals" in key:
            # Both list the same variables (the JDK adds nothing the class files do not have).
            w, g = sorted(w), sorted(g or [])
        same = w == g
        print("%-34s %s %r" % (key, "same" if same else "DIFFERENT", g))
        if not same:
            failures += 1
            print("  java: %r" % (w,))
    return failures


def compare(want, got):
    """Prints each answer beside the JDK's; the number of differences."""
    failures = 0
    for key in want:
        w, g = want[key], got.get(key)
        if key == "threads":
            # Both list the main thread (named by each VM its own way).
            same = len(w) == 1 and g is not None and len(g) == 1
        else:
            same = w == g
        print("%-26s %s %r" % (key, "same" if same else "DIFFERENT", g))
        if not same:
            failures += 1
            print("  java: %r\n  ours: %r" % (w, g))
    for key in ("print p.Prog.greeting", "print p.Prog.numbers[2]", "dump p.Prog.holder"):
        if not any("=" in l for l in got.get(key, [])):
            failures += 1
            print("%s printed no value: %r" % (key, got.get(key)))
    return failures


def main():
    global JDB, JAVA
    JRUN, CLASSES = sys.argv[1], sys.argv[2]
    JDB = sys.argv[3] if len(sys.argv) > 3 else "jdb"
    JAVA = sys.argv[4] if len(sys.argv) > 4 else "java"
    port = free_port()
    ours = Pipe([JRUN, "--debug", "port=%d" % port, "--debug", "suspend=n", "-cp", CLASSES,
                 "p.Prog", "wait"])
    try:
        got = session(ours, port)
        if "JDWP: Connected to port=%d" % port not in ours.read():
            raise AssertionError("the agent did not report the connection: " + ours.read())
    finally:
        ours.end()
    want = java_session(CLASSES)
    failures = compare(want, got)
    # Breakpoints, steps and evaluations in a program that starts suspended.
    port = free_port()
    ours = Pipe([JRUN, "--debug", "port=%d" % port, "--debug", "suspend=y", "-cp", CLASSES,
                 "p.Steps"])
    try:
        got = steps_session(ours, port, CLASSES)
    finally:
        ours.end()
    port = free_port()
    java = Pipe([JAVA, "-Xint",
                 "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y,address=127.0.0.1:%d" % port,
                 "-cp", CLASSES, "p.Steps"])
    try:
        want = steps_session(java, port, CLASSES)
    finally:
        java.end()
    failures += compare_steps(want, got)
    # jdb's run into a program held at its start, as the option's default has it.
    port = free_port()
    ours = Pipe([JRUN, "--debug", "port=%d" % port, "-cp", CLASSES, "p.Steps"])
    try:
        got = run_session(ours, port)
    finally:
        ours.end()
    port = free_port()
    java = Pipe([JAVA, "-Xint",
                 "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y,address=127.0.0.1:%d" % port,
                 "-cp", CLASSES, "p.Steps"])
    try:
        want = run_session(java, port)
    finally:
        java.end()
    failures += compare_steps(want, got)
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        print("FAILED: %s" % e)
        sys.exit(1)
