#!/usr/bin/env python3
"""One debugging session, driven by the JDWP client of these tests, against p.Steps under
jrun --debug and against the same class files under the JDK's own agent (java -Xint
-agentlib:jdwp, suspend=y): breakpoint locations and policies, suspend counts, frames, locals,
the line after each step INTO, OVER and OUT, invocation results and thrown exceptions, a Count
breakpoint, two requests at one location, and the errors of frames and invocations on threads
that no event suspended. Each answer is compared (IDs aside); ours must also refuse bad
requests with the expected codes.

usage: scenario_test.py JRUN CLASSES JAVA
"""
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pipe import Pipe  # noqa: E402
import jdwp_client as jc  # noqa: E402


def free_port():
    with socket.socket() as k:
        k.bind(("127.0.0.1", 0))
        return k.getsockname()[1]


def step(d, thread, depth, results, key):
    request = d.step(thread, jc.LINE, depth, excludes=("java.*", "javax.*", "sun.*"))
    d.resume()
    policy, events = d.wait_event([jc.SINGLE_STEP])
    e = next(e for e in events if e["kind"] == jc.SINGLE_STEP)
    results[key] = (policy, d.method_name(e["location"][1], e["location"][2]),
                    d.line_of(e["location"]))
    d.clear(jc.SINGLE_STEP, request)
    return e["thread"]


def scenario(d, checks_ours):
    """The session; a dict of comparable answers."""
    results = {}
    cid = d.class_id("Lp/Steps;")
    if cid is None:
        prepare = d.set_request(jc.CLASS_PREPARE, jc.ALL, d.class_match("p.Steps"), 1)
        d.resume()
        policy, events = d.wait_event([jc.CLASS_PREPARE])
        results["prepare"] = (policy, [e["signature"] for e in events])
        d.clear(jc.CLASS_PREPARE, prepare)
        cid = d.class_id("Lp/Steps;")
    else:
        results["prepare"] = (jc.ALL, ["Lp/Steps;"])
    methods = d.methods(cid)
    bp = d.breakpoint_at(cid, 10)
    d.resume()
    policy, events = d.wait_event([jc.BREAKPOINT])
    e = events[0]
    thread = e["thread"]
    results["breakpoint"] = (policy, len(events), d.method_name(cid, e["location"][2]),
                             d.line_of(e["location"]))
    results["suspend count"] = d.suspend_count(thread)
    results["frames"] = [f for f in d.frame_lines(thread) if f[0] in ("main", "work", "twice")]
    results["locals"] = {k: v for k, v in d.locals(thread).items() if k != "args"}
    # Suspended twice, resumed once: still suspended.
    d.ok(11, 2, d.ident(thread))
    results["suspend twice"] = d.suspend_count(thread)
    d.ok(11, 3, d.ident(thread))
    results["resume once"] = d.suspend_count(thread)
    status = d.ok(11, 4, d.ident(thread))
    results["status"] = (status.int(), status.int())

    # Invocations on the thread the breakpoint suspended.
    error, value, exc = d.invoke_static(cid, thread, methods["twice"], [("I", struct.pack(">i", 21))])
    results["invoke twice"] = (error, value, exc)
    error, value, exc = d.invoke_static(cid, thread, methods["boom"], [("I", struct.pack(">i", 1))])
    results["invoke boom"] = (error, value, exc[0], d.class_of_object(exc[1]) if exc[1] else None)
    who = d.ok(1, 11, jc.jdwpc.s("abc")).id()
    error, value, exc = d.invoke_static(cid, thread, methods["greet"],
                                        [("L", d.ident(who)), ("J", struct.pack(">q", 5))])
    text = d.ok(10, 1, d.ident(value[1])).string() if not error else None
    results["invoke greet"] = (error, value[0] if value else None, text, exc)
    if checks_ours:
        # Bad argument lists are refused before any call.
        assert d.invoke_static(cid, thread, methods["twice"], [])[0] == 103
        assert d.invoke_static(cid, thread, methods["twice"], [("Z", b"\x01")])[0] == 34
        assert d.invoke_static(cid, thread, methods["greet"],
                               [("I", struct.pack(">i", 1)), ("J", struct.pack(">q", 5))])[0] == 34
        assert d.invoke_static(cid, 0, methods["twice"], [("I", struct.pack(">i", 1))])[0] == 10

    # Steps from line 10 of main: INTO work, OVER its first line, OUT to main, OVER to line 11.
    d.clear(jc.BREAKPOINT, bp)
    step(d, thread, jc.INTO, results, "step into")
    # A step that ends on a breakpoint: one report of both, and the breakpoint is not reported
    # again when the thread goes on from there.
    onto = d.breakpoint_at(cid, 19)
    step(d, thread, jc.OVER, results, "step over")
    _policy, both = d.seen[-1]
    results["step onto a breakpoint"] = sorted(e["kind"] for e in both)
    step(d, thread, jc.OUT, results, "step out")
    d.clear(jc.BREAKPOINT, onto)
    step(d, thread, jc.OVER, results, "step over in main")

    # Line 11 reads and writes counter: a watch of each, once.
    watched = d.field_modifier(cid, d.fields(cid)["counter"]) + d.count_modifier(1)
    d.set_request(jc.FIELD_ACCESS, jc.EVENT_THREAD, watched, 2)
    d.set_request(jc.FIELD_MODIFICATION, jc.EVENT_THREAD, watched, 2)
    watches = []
    for kind in (jc.FIELD_ACCESS, jc.FIELD_MODIFICATION):
        d.resume()
        policy, events = d.wait_event([kind])
        e = events[0]
        watches.append((policy, e["kind"], d.line_of(e["location"]), e["object"],
                        e.get("value")))
    results["field watches"] = watches

    # A breakpoint with Count 3 on line 10: the third pass from here (i == 3), then gone.
    d.breakpoint_at(cid, 10, jc.EVENT_THREAD, d.count_modifier(3), 1)
    if checks_ours:
        # HoldEvents does not hold reports back here.
        d.ok(1, 15)
    d.resume()
    policy, events = d.wait_event([jc.BREAKPOINT])
    if checks_ours:
        d.ok(1, 16)
    results["count 3"] = (policy, len(events), d.line_of(events[0]["location"]),
                          d.locals(thread)["i"])
    # Two requests at line 18, policies NONE and ALL: one packet with both (and the method
    # entry there), policy ALL.
    none = d.breakpoint_at(cid, 18, jc.NONE)
    every = d.breakpoint_at(cid, 18, jc.ALL)
    # The next method entered in p.Steps is work, at the same place: one report of all three.
    entry = d.set_request(jc.METHOD_ENTRY, jc.EVENT_THREAD,
                          d.class_match("p.Steps") + d.count_modifier(1), 2)
    d.resume()
    policy, events = d.wait_event([jc.BREAKPOINT, jc.METHOD_ENTRY])
    results["method entry"] = sorted((e["kind"], d.method_name(cid, e["location"][2]))
                                     for e in events)
    if not any(e["kind"] == jc.BREAKPOINT for e in events):
        d.resume()
        policy, events = d.wait_event([jc.BREAKPOINT])
    results["two at one location"] = (policy, len(events),
                                      sorted(e["request"] == every for e in events),
                                      d.line_of(events[0]["location"]), d.locals(thread)["x"])
    results["count after all"] = d.suspend_count(thread)
    d.clear(jc.BREAKPOINT, none)
    d.ok(15, 3)
    # Step INTO the sleep of line 13 with java.* excluded: the step runs through Thread.sleep
    # and ends on line 14 when it returns.
    d.breakpoint_at(cid, 13)
    d.resume()
    d.wait_event([jc.BREAKPOINT])
    d.ok(15, 3)
    request = d.step(thread, jc.LINE, jc.INTO, excludes=("java.*", "javax.*", "sun.*", "jdk.*"))
    d.resume()
    # The program sleeps now: nothing suspended it.
    time.sleep(0.4)
    error, _ = d.command(11, 6, d.ident(thread) + struct.pack(">ii", 0, -1))
    results["frames of a running thread"] = error
    d.suspend()
    results["suspended by the VM"] = d.suspend_count(thread)
    results["invoke on a VM-suspended thread"] = d.invoke_static(
        cid, thread, methods["twice"], [("I", struct.pack(">i", 2))])[0]
    d.resume()
    policy, events = d.wait_event([jc.SINGLE_STEP])
    e = next(e for e in events if e["kind"] == jc.SINGLE_STEP)
    results["step into an excluded class"] = (policy, d.method_name(cid, e["location"][2]),
                                              d.line_of(e["location"]))
    d.clear(jc.SINGLE_STEP, request)
    d.resume()
    return results


def prepared(d, signature, dotted, results):
    """The class's ID once prepared (the VM resumed until then)."""
    cid = d.class_id(signature)
    if cid is None:
        prepare = d.set_request(jc.CLASS_PREPARE, jc.ALL, d.class_match(dotted), 1)
        d.resume()
        d.wait_event([jc.CLASS_PREPARE])
        d.clear(jc.CLASS_PREPARE, prepare)
        cid = d.class_id(signature)
    return cid


def thread_scenario(d, program):
    """VirtualMachine Suspend while a thread is started: it starts suspended until Resume; a
    sleep interrupted by the debugger; a class pattern with a leading star."""
    results = {}
    cid = prepared(d, "Lp/Starter;", "p.Starter", results)
    inner = d.set_request(jc.CLASS_PREPARE, jc.NONE, d.class_match("*$1"), 1)
    d.breakpoint_at(cid, 15)
    d.resume()
    _policy, events = d.wait_event([jc.BREAKPOINT])
    main = events[0]["thread"]
    results["prepared by *$1"] = [e.get("signature") for _p, es in d.seen for e in es
                                  if e["request"] == inner]
    d.suspend()
    results["main after VM suspend"] = d.suspend_count(main)
    d.ok(11, 3, d.ident(main))
    d.ok(11, 3, d.ident(main))
    results["main resumed twice"] = d.suspend_count(main)
    # main starts the helper, which starts suspended: VirtualMachine Suspend still holds.
    helper = None
    deadline = time.time() + 30
    while helper is None and time.time() < deadline:
        time.sleep(0.2)
        helper = next((t for t in d.threads() if d.thread_name(t) == "helper"), None)
    time.sleep(0.5)
    results["helper count"] = d.suspend_count(helper)
    status = d.ok(11, 4, d.ident(helper))
    results["helper suspended"] = (status.int() >= 0, status.int())
    results["helper held"] = "helper ran" not in program.read()
    d.resume()
    results["helper ran after resume"] = program.wait_for("helper ran 1", 30)
    time.sleep(0.5)
    d.ok(11, 11, d.ident(main))
    results["interrupted"] = program.wait_for("interrupted", 30)
    return results


def run(args, port, checks_ours, session=scenario, ends="done 16"):
    program = Pipe(args)
    try:
        d = jc.Debugger("127.0.0.1", port)
        try:
            results = session(d, checks_ours) if session is scenario else session(d, program)
        finally:
            d.close()
        if not program.wait_for(ends, 60):
            raise AssertionError("the program did not end its loop: " + program.read())
        return results
    finally:
        program.end()


def main():
    jrun, classes, java = sys.argv[1], sys.argv[2], sys.argv[3]
    port = free_port()
    ours = run([jrun, "--debug", "port=%d" % port, "--debug", "suspend=y", "-cp", classes,
                "p.Steps"], port, True)
    port = free_port()
    theirs = run([java, "-Xint",
                  "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y,address=127.0.0.1:%d"
                  % port, "-cp", classes, "p.Steps"], port, False)
    for side in ("ours", "theirs"):
        port = free_port()
        if side == "ours":
            args = [jrun, "--debug", "port=%d" % port, "--debug", "suspend=y", "-cp", classes,
                    "p.Starter"]
        else:
            args = [java, "-Xint",
                    "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y,address=127.0.0.1:%d"
                    % port, "-cp", classes, "p.Starter"]
        got = run(args, port, False, thread_scenario, "interrupted")
        (ours if side == "ours" else theirs).update(("threads: " + k, v) for k, v in got.items())
    failures = 0
    for key in theirs:
        w, g = theirs[key], ours.get(key)
        if key == "invoke boom" or key == "invoke greet":
            # Exception IDs differ; the rest must not.
            w = w[:3] + ((w[3][0], w[3][1] != 0),) if key == "invoke greet" else w
            g = g[:3] + ((g[3][0], g[3][1] != 0),) if key == "invoke greet" and g else g
        same = w == g
        print("%-34s %s %r" % (key, "same" if same else "DIFFERENT", g))
        if not same:
            failures += 1
            print("  java: %r" % (w,))
    print("%d passed, %d failed" % (len(theirs) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
