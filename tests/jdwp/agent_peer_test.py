#!/usr/bin/env python3
"""The debugger agent over its socket: jrun --debug runs tests/jdwp/programs/peer and jdwpc's
client talks to it. The transport's edge cases (suspend options, no port, handshakes, lost
connections, packet lengths, reply flags), the command sets' answers read back against what the
program holds and what javap reads from the same class files, the ID checks, and a fuzz session
after which the agent still answers.

usage: agent_peer_test.py JRUN CLASSES JDWPC_DIR [JAVAP]
"""
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import time
import unittest

JRUN, CLASSES, JDWPC_DIR = sys.argv[1], sys.argv[2], sys.argv[3]
JAVAP = sys.argv[4] if len(sys.argv) > 4 else "javap"
sys.path.insert(0, JDWPC_DIR)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pipe import Pipe  # noqa: E402
import importlib.machinery
import importlib.util

_loader = importlib.machinery.SourceFileLoader("jdwpc", os.path.join(JDWPC_DIR, "jdwpc"))
_spec = importlib.util.spec_from_loader("jdwpc", _loader)
jdwpc = importlib.util.module_from_spec(_spec)
_loader.exec_module(jdwpc)
Client, Reader, s = jdwpc.Client, jdwpc.Reader, jdwpc.s


def free_port():
    with socket.socket() as k:
        k.bind(("127.0.0.1", 0))
        return k.getsockname()[1]


class Run(Pipe):
    """One jrun --debug of p.Prog."""

    def __init__(self, *options, main="p.Prog"):
        self.port = free_port()
        args = [JRUN]
        for o in options:
            args += ["--debug", o.replace("PORT", str(self.port))]
        args += ["-cp", CLASSES, main]
        Pipe.__init__(self, args, stdin=False)

    def output(self):
        return self.read()

    def wait_for(self, text, seconds=20):
        return Pipe.wait_for(self, text, seconds)

    def client(self, **kw):
        return Client("127.0.0.1", self.port, connect_wait=20, **kw)


def class_id(c, signature):
    r = c.ok(1, 2, s(signature))
    n = r.int()
    if n != 1:
        raise AssertionError("%s: %d classes" % (signature, n))
    r.u8()
    return r.u32()


def fields(c, cid):
    r = c.ok(2, 4, struct.pack(">I", cid))
    out = {}
    for _ in range(r.int()):
        fid, name, sig, mods = r.u32(), r.string(), r.string(), r.int()
        out[name] = (fid, sig, mods)
    return out


def methods(c, cid):
    r = c.ok(2, 5, struct.pack(">I", cid))
    out = {}
    for _ in range(r.int()):
        mid, name, sig, mods = r.u32(), r.string(), r.string(), r.int()
        out[name + sig] = mid
    return out


def static_value(c, cid, fid):
    r = c.ok(2, 6, struct.pack(">III", cid, 1, fid))
    assert r.int() == 1
    tag = chr(r.u8())
    if tag in "IF":
        return tag, r.int()
    if tag in "JD":
        return tag, r.long()
    if tag in "BZ":
        return tag, r.u8()
    return tag, r.u32()


class Shared(unittest.TestCase):
    """One suspended program, many clients one after another."""

    @classmethod
    def setUpClass(cls):
        cls.jrun = Run("port=PORT")
        cls.c = cls.jrun.client()
        # Suspended on start: the main class is not loaded yet and main prints nothing.
        time.sleep(0.5)
        cls.printed_before_resume = "started" in cls.jrun.output()
        cls.classes_before_resume = cls.c.ok(1, 2, s("Lp/Prog;")).int()
        cls.c.ok(1, 9)
        if not cls.jrun.wait_for("started"):
            raise AssertionError(cls.jrun.output())
        cls.c.ok(1, 8)
        cls.prog = class_id(cls.c, "Lp/Prog;")
        cls.f = fields(cls.c, cls.prog)

    @classmethod
    def tearDownClass(cls):
        cls.c.close()
        cls.jrun.end()

    def static(self, name):
        return static_value(self.c, self.prog, self.f[name][0])

    def test_version_and_sizes(self):
        self.assertEqual(jdwpc.version(self.c), ("Veltra-XE   ", 1, 1, " 1.2", "VM version"))
        r = self.c.ok(1, 7)
        self.assertEqual([r.int() for _ in range(5)], [4] * 5)
        # Capabilities: only canGetMonitorInfo.
        self.assertEqual(self.c.ok(1, 12).data, bytes([0, 0, 0, 0, 0, 0, 1]))

    def test_suspended_until_resume(self):
        self.assertFalse(self.printed_before_resume)
        self.assertEqual(self.classes_before_resume, 0)
        r = self.c.ok(1, 4)
        threads = [r.u32() for _ in range(r.int())]
        self.assertGreaterEqual(len(threads), 1)

    def test_reply_flags_on_command(self):
        # A command whose flags byte says reply is still a command.
        packet_id = self.c.send_packet(1, 1, b"", flags=0x80)
        rid, flags, code, body = self.c.read_packet()
        self.assertEqual((rid, flags, code), (packet_id, 0x80, b"\0\0"))
        self.assertEqual(Reader(body).string(), "Veltra-XE   ")

    def test_unknown_sets_and_commands(self):
        cases = [(1, 14, b""), (1, 99, b""), (4, 1, b""), (5, 1, b""), (7, 1, b""), (8, 1, b""),
                 (17, 1, b""), (200, 1, b""), (2, 8, struct.pack(">I", self.prog)),
                 (2, 9, struct.pack(">I", self.prog)), (14, 2, struct.pack(">I", 0))]
        for command_set, command, data in cases:
            self.assertEqual(self.c.command(command_set, command, data)[0], 99,
                             (command_set, command))

    def test_object_checks(self):
        r = self.c.ok(1, 5)
        self.assertEqual(r.int(), 1)
        group = r.u32()
        # Command 4 is refused even for a valid object; a bad ID first answers 20.
        self.assertEqual(self.c.command(9, 4, struct.pack(">I", group))[0], 99)
        for bad in (0, 1, 0x10400000, 0xFFFFFFF8):
            self.assertEqual(self.c.command(9, 4, struct.pack(">I", bad))[0], 20)
            self.assertEqual(self.c.command(9, 1, struct.pack(">I", bad))[0], 20)
        # DisableCollection 20, EnableCollection success, IsCollected false.
        self.assertEqual(self.c.command(9, 7, struct.pack(">I", group))[0], 20)
        self.assertEqual(self.c.command(9, 8, struct.pack(">I", group)), (0, b""))
        self.assertEqual(self.c.command(9, 9, struct.pack(">I", group)), (0, b"\0"))
        # The group's name and its type.
        self.assertEqual(self.c.ok(12, 1, struct.pack(">I", group)).string(), "system")
        r = self.c.ok(9, 1, struct.pack(">I", group))
        self.assertEqual(r.u8(), 1)
        sig = self.c.ok(2, 1, struct.pack(">I", r.u32())).string()
        self.assertEqual(sig, "Lcom/veltra/jproc/JProc;")
        # The main thread is a child of the top-level group.
        r = self.c.ok(12, 3, struct.pack(">I", group))
        n = r.int()
        children = [r.u32() for _ in range(n)]
        r4 = self.c.ok(1, 4)
        all_threads = set(r4.u32() for _ in range(r4.int()))
        self.assertTrue(set(children) <= all_threads)
        # The program's own group below it, listed once, with its thread and its parent.
        groups = [r.u32() for _ in range(r.int())]
        self.assertTrue(r.done())
        names = [self.c.ok(12, 1, struct.pack(">I", g)).string() for g in groups]
        self.assertEqual(names.count("workers"), 1, names)
        workers = groups[names.index("workers")]
        self.assertEqual(self.c.ok(12, 2, struct.pack(">I", workers)).u32(), group)
        r = self.c.ok(12, 3, struct.pack(">I", workers))
        inside = [r.u32() for _ in range(r.int())]
        self.assertEqual([self.c.ok(11, 1, struct.pack(">I", t)).string() for t in inside],
                         ["worker"])
        self.assertTrue(set(inside) <= all_threads)
        self.assertEqual(r.int(), 0)

    def test_type_and_id_checks(self):
        cid = self.prog
        bad_class = [(2, 1, struct.pack(">I", 0x10400000)), (2, 4, struct.pack(">I", 0)),
                     (3, 1, struct.pack(">I", 12345678)),
                     (6, 1, struct.pack(">II", 0x10400000, 0))]
        for command_set, command, data in bad_class:
            self.assertEqual(self.c.command(command_set, command, data)[0], 21)
        m = methods(self.c, cid)
        holder = class_id(self.c, "Lp/Holder;")
        hm = methods(self.c, holder)
        # A method of another class, a pointer into nothing: 23.
        for mid in (hm["<init>()V"], 0x10400000, 4):
            self.assertEqual(self.c.command(6, 1, struct.pack(">II", cid, mid))[0], 23)
        # A field ID that is not a field: 25 (statics of Prog, an instance field of Holder).
        for fid in (0x10400000, 8, m["main([Ljava/lang/String;)V"]):
            self.assertEqual(self.c.command(2, 6, struct.pack(">III", cid, 1, fid))[0], 25)
        hf = fields(self.c, holder)
        self.assertEqual(self.c.command(2, 6, struct.pack(">III", holder, 1, hf["a"][0]))[0], 25)
        # A short packet: the argument is missing.
        self.assertEqual(self.c.command(2, 1, b"\0\0")[0], 103)
        self.assertEqual(self.c.command(2, 6, struct.pack(">II", cid, 3))[0], 103)
        # Thread and frame IDs.
        r = self.c.ok(1, 4)
        self.assertGreaterEqual(r.int(), 1)
        thread = r.u32()
        self.assertEqual(self.c.command(16, 1, struct.pack(">IIi", 0, 0, 0))[0], 10)
        self.assertEqual(self.c.command(16, 1, struct.pack(">IIi", cid, 0, 0))[0], 10)
        self.assertEqual(self.c.command(16, 1, struct.pack(">IIi", thread, 0x10400000, 0))[0], 30)
        self.assertEqual(self.c.command(16, 3, struct.pack(">II", thread, 0))[0], 30)
        # PopFrames is refused, never pretended.
        self.assertEqual(self.c.command(16, 4, struct.pack(">II", thread, 0))[0], 99)

    def test_classes_and_signatures(self):
        r = self.c.ok(1, 3)
        sigs = {}
        for _ in range(r.int()):
            tag, cid, sig, status = r.u8(), r.u32(), r.string(), r.int()
            sigs[sig] = (tag, cid, status)
        self.assertTrue(r.done())
        self.assertEqual(sigs["Lp/Prog;"][1], self.prog)
        self.assertEqual(sigs["Ljava/lang/Runnable;"][0], 2)
        self.assertTrue(sigs["Lp/Prog;"][2] & 2)
        self.assertEqual(self.c.ok(2, 1, struct.pack(">I", self.prog)).string(), "Lp/Prog;")
        self.assertEqual(self.c.ok(2, 7, struct.pack(">I", self.prog)).string(), "Prog.java")
        bare = class_id(self.c, "Lp/Bare;")
        self.assertEqual(self.c.command(2, 7, struct.pack(">I", bare))[0], 101)
        self.assertEqual(self.c.ok(2, 3, struct.pack(">I", self.prog)).int(), 0x21)
        # The class loader: not the boot loader, and it sees p.Prog.
        loader = self.c.ok(2, 2, struct.pack(">I", self.prog)).u32()
        self.assertNotEqual(loader, 0)
        r = self.c.ok(14, 1, struct.pack(">I", loader))
        seen = [(r.u8(), r.u32()) for _ in range(r.int())]
        self.assertIn((1, self.prog), seen)
        self.assertEqual(self.c.command(14, 1, struct.pack(">I", 0x10400000))[0], 20)
        # Superclass of Prog is Object, of Object none.
        sup = self.c.ok(3, 1, struct.pack(">I", self.prog)).u32()
        self.assertEqual(self.c.ok(2, 1, struct.pack(">I", sup)).string(), "Ljava/lang/Object;")
        self.assertEqual(self.c.ok(3, 1, struct.pack(">I", sup)).u32(), 0)
        # Interfaces of a class with one.
        thread_class = class_id(self.c, "Ljava/lang/Thread;")
        r = self.c.ok(2, 10, struct.pack(">I", thread_class))
        names = [self.c.ok(2, 1, struct.pack(">I", r.u32())).string() for _ in range(r.int())]
        self.assertEqual(names, ["Ljava/lang/Runnable;"])

    def test_line_and_variable_tables_beside_javap(self):
        text = subprocess.run([JAVAP, "-l", "-p", "-cp", CLASSES, "p.Prog"], capture_output=True,
                              text=True, check=True).stdout
        part = text[text.index("static int twice(int);"):]
        lines = [tuple(map(int, m)) for m in re.findall(r"line (\d+): (\d+)", part.split("\n\n")[0])]
        mid = methods(self.c, self.prog)["twice(I)I"]
        r = self.c.ok(6, 1, struct.pack(">II", self.prog, mid))
        start, end, n = r.long(), r.long(), r.int()
        got = []
        for _ in range(n):
            index = r.long()
            got.append((r.int(), index))
        self.assertEqual(start, 0)
        self.assertEqual(sorted(got), sorted(lines))
        r = self.c.ok(6, 2, struct.pack(">II", self.prog, mid))
        self.assertEqual(r.int(), 1)
        variables = {}
        for _ in range(r.int()):
            index, name, sig, length, slot = r.long(), r.string(), r.string(), r.int(), r.int()
            variables[name] = (sig, slot)
        self.assertEqual(variables, {"x": ("I", 0), "y": ("I", 1)})
        self.assertEqual(self.c.ok(6, 4, struct.pack(">II", self.prog, mid)).data, b"\0")
        self.assertEqual(self.c.command(6, 3, struct.pack(">II", self.prog, mid))[0], 99)

    def test_values(self):
        self.assertEqual(self.static("big"), ("J", 0x123456789A))
        tag, greeting = self.static("greeting")
        self.assertEqual(tag, "s")
        self.assertEqual(self.c.ok(10, 1, struct.pack(">I", greeting)).string(), "h\u00e9llo")
        tag, numbers = self.static("numbers")
        self.assertEqual(tag, "[")
        self.assertEqual(self.c.ok(13, 1, struct.pack(">I", numbers)).int(), 3)
        r = self.c.ok(13, 2, struct.pack(">Iii", numbers, 0, -1))
        self.assertEqual((chr(r.u8()), r.int()), ("I", 3))
        self.assertEqual([r.int() for _ in range(3)], [7, -1, 65536])
        self.assertTrue(r.done())
        _, words = self.static("words")
        r = self.c.ok(13, 2, struct.pack(">Iii", words, 1, 1))
        self.assertEqual((chr(r.u8()), r.int(), chr(r.u8())), ("L", 1, "s"))
        self.assertEqual(self.c.ok(10, 1, struct.pack(">I", r.u32())).string(), "two")
        _, empty = self.static("empty")
        for index, length, error in [(0, -1, 503), (0, 0, 503), (1, 0, 503)]:
            self.assertEqual(self.c.command(13, 2, struct.pack(">Iii", empty, index, length))[0],
                             error)
        for index, length, error in [(-1, 1, 503), (3, 0, 503), (0, 4, 504), (2, 2, 504),
                                     (0, -2, 504)]:
            self.assertEqual(self.c.command(13, 2, struct.pack(">Iii", numbers, index, length))[0],
                             error, (index, length))
        # Not an array: 508; a String where a String[] element goes would be 34.
        self.assertEqual(self.c.command(13, 1, struct.pack(">I", greeting))[0], 508)
        self.assertEqual(self.c.command(13, 3, struct.pack(">IiiI", words, 0, 1, numbers))[0], 34)
        # ArrayReference SetValues reads back.
        self.assertEqual(self.c.command(13, 3, struct.pack(">Iiiii", numbers, 1, 2, 40, 41))[0], 0)
        r = self.c.ok(13, 2, struct.pack(">Iii", numbers, 0, 3))
        r.u8(), r.int()
        self.assertEqual([r.int() for _ in range(3)], [7, 40, 41])
        # StringReference on something else, CreateString.
        self.assertEqual(self.c.command(10, 1, struct.pack(">I", numbers))[0], 506)
        made = self.c.ok(1, 11, s("made here")).u32()
        self.assertEqual(self.c.ok(10, 1, struct.pack(">I", made)).string(), "made here")

    def test_frame_values(self):
        # The frame of p.Prog.main on the main thread (the program sleeps in its loop).
        main = methods(self.c, self.prog)["main([Ljava/lang/String;)V"]
        r = self.c.ok(1, 4)
        thread = frame = None
        for t in [r.u32() for _ in range(r.int())]:
            error, data = self.c.command(11, 6, struct.pack(">Iii", t, 0, -1))
            if error:
                continue
            fr = Reader(data)
            for _ in range(fr.int()):
                fid, _tag, _cid, mid, _index = fr.u32(), fr.u8(), fr.u32(), fr.u32(), fr.long()
                if mid == main:
                    thread, frame = t, fid
        self.assertIsNotNone(frame)
        r = self.c.ok(6, 2, struct.pack(">II", self.prog, main))
        r.int()
        slots = {}
        for _ in range(r.int()):
            _index, name, _sig, _length, slot = r.long(), r.string(), r.string(), r.int(), r.int()
            slots[name] = slot
        # A static method's ThisObject is its class.
        r = self.c.ok(16, 3, struct.pack(">II", thread, frame))
        self.assertEqual((chr(r.u8()), r.u32()), ("c", self.prog))
        # A local written is read back; the arguments array beside it.
        rounds, top = slots["rounds"], max(slots.values())
        self.assertEqual(self.c.command(16, 2, struct.pack(">IIiiBi", thread, frame, 1, rounds,
                                                           ord("I"), 990)), (0, b""))
        r = self.c.ok(16, 1, struct.pack(">IIiiBiB", thread, frame, 2, rounds, ord("I"),
                                         slots["args"], ord("[")))
        self.assertEqual(r.int(), 2)
        self.assertEqual((chr(r.u8()), r.int()), ("I", 990))
        tag, args = chr(r.u8()), r.u32()
        self.assertEqual(tag, "[")
        self.assertEqual(self.c.ok(13, 1, struct.pack(">I", args)).int(), 0)
        self.assertTrue(r.done())
        # Slots outside the frame's locals (a long needs two) and tags that name no type; the
        # method's locals as javap reads them from the class file.
        text = subprocess.run([JAVAP, "-v", "-p", "-cp", CLASSES, "p.Prog"], capture_output=True,
                              text=True, check=True).stdout
        part = text[text.index("public static void main(java.lang.String[])"):]
        max_locals = int(re.search(r"locals=(\d+)", part).group(1))
        self.assertGreater(max_locals, top)
        for slot, tag, error in [(-1, "I", 35), (max_locals, "I", 35), (max_locals - 1, "J", 35),
                                 (max_locals - 1, "I", 0), (rounds, "X", 500)]:
            data = struct.pack(">IIiiB", thread, frame, 1, slot, ord(tag))
            self.assertEqual(self.c.command(16, 1, data)[0], error, (slot, tag))
        # A frame of another thread is not this one's.
        self.assertEqual(self.c.command(16, 3, struct.pack(">II", self.prog, frame))[0], 10)

    def test_class_paths(self):
        # The program printed its class path and its separator.
        found = re.search(r"class path (.*) separator (.)\n", self.jrun.output())
        self.assertIsNotNone(found)
        r = self.c.ok(1, 13)
        r.string()
        paths = [[r.string() for _ in range(r.int())] for _ in range(2)]
        self.assertTrue(r.done())
        self.assertEqual(paths[0], found.group(1).split(found.group(2)))
        self.assertGreaterEqual(len(paths[1]), 1)

    def test_object_set_values(self):
        _, holder = self.static("holder")
        hc = class_id(self.c, "Lp/Holder;")
        hf = fields(self.c, hc)
        a, b = hf["a"][0], hf["b"][0]
        self.assertEqual(self.c.command(9, 3, struct.pack(">IIIiIi", holder, 2, a, 11, b, 12)),
                         (0, b""))
        r = self.c.ok(9, 2, struct.pack(">IIII", holder, 2, a, b))
        self.assertEqual(r.int(), 2)
        self.assertEqual([(chr(r.u8()), r.int()) for _ in range(2)], [("I", 11), ("I", 12)])
        # A static field of another class in ObjectReference: 25; ClassType SetValues with a
        # field of the wrong class still answers success and stores nothing.
        self.assertEqual(self.c.command(9, 2, struct.pack(">III", holder, 1,
                                                          self.f["big"][0]))[0], 25)
        self.assertEqual(self.c.command(3, 2, struct.pack(">IIIi", self.prog, 1, a, 99)),
                         (0, b""))
        r = self.c.ok(9, 2, struct.pack(">III", holder, 1, a))
        r.int()
        self.assertEqual((chr(r.u8()), r.int()), ("I", 11))
        # MonitorInfo of an unowned monitor.
        r = self.c.ok(9, 5, struct.pack(">I", holder))
        self.assertEqual((r.u32(), r.int(), r.int()), (0, 0, 0))


class Lifecycle(unittest.TestCase):
    def test_suspend_n_runs_at_once(self):
        for option in ("suspend=n", "suspend= N"):
            run = Run("port=PORT", option)
            try:
                self.assertTrue(run.wait_for("started"), run.output())
                self.assertIn("JDWP: Waiting for connection...", run.output())
            finally:
                run.end()

    def test_packet_trace(self):
        # "trace=y" traces every command on the console: id, set, command, data length, time.
        run = Run("port=PORT", "trace=y")
        try:
            c = run.client()
            jdwpc.version(c)
            c.ok(1, 7)
            c.close()
            self.assertTrue(run.wait_for("cmd_set=1 cmd=7"), run.output())
            lines = [l for l in run.output().splitlines() if l.startswith("JDWP.do_msg")]
            self.assertRegex(lines[0], r"^JDWP\.do_msg id=1 cmd_set=1 cmd=1 \tdata=\S+ len=0 "
                             r"\ttime= +\d+\.\d$")
            self.assertRegex(lines[1], r"^JDWP\.do_msg id=2 cmd_set=1 cmd=7 ")
        finally:
            run.end()
        # Without the option nothing is traced.
        run = Run("port=PORT")
        try:
            c = run.client()
            jdwpc.version(c)
            c.close()
            time.sleep(0.5)
            self.assertNotIn("JDWP.do_msg", run.output())
        finally:
            run.end()

    def test_no_port(self):
        run = Run("suspend=n")
        try:
            self.assertTrue(run.wait_for("started"), run.output())
            self.assertIn("JDWP: ERROR:  port=-1 <0", run.output())
        finally:
            run.end()

    def test_resume_exit_dispose_and_reconnects(self):
        run = Run("port=PORT")
        try:
            c = run.client()
            self.assertIn("JDWP: Connected to port=%d" % run.port, run.output())
            time.sleep(0.5)
            self.assertNotIn("started", run.output())
            # Closed in the middle of a command: the threads are resumed and the agent listens
            # again.
            c.sock.sendall(struct.pack(">IIBBB", 30, 1, 0, 1, 1) + b"abc")
            c.close()
            self.assertTrue(run.wait_for("started"), run.output())
            # A wrong handshake: dropped, and the next client is served.
            with self.assertRaises((jdwpc.JdwpError, OSError)):
                run.client(handshake=b"JDWP-Handshakf")
            # Lengths below 11 and above the limit drop the connection without an answer.
            for length in (0, 10, (1 << 20) + 1, 0xFFFFFFFF):
                c = run.client()
                c.sock.sendall(struct.pack(">IIBBB", length, 2, 0, 1, 1))
                with self.assertRaises((jdwpc.JdwpError, OSError)):
                    c.read_packet()
                c.close()
            c = run.client()
            self.assertEqual(jdwpc.version(c)[0], "Veltra-XE   ")
            self.assertEqual(c.command(1, 9), (0, b""))
            # Exit echoes its code and ends only the connection.
            self.assertEqual(c.command(1, 10, struct.pack(">i", 3)), (0, struct.pack(">i", 3)))
            with self.assertRaises((jdwpc.JdwpError, OSError)):
                c.read_packet()
            c = run.client()
            # Suspend, Dispose: the threads run again.
            self.assertEqual(c.command(1, 8), (0, b""))
            self.assertEqual(c.command(1, 6), (0, b""))
            c = run.client()
            prog = class_id(c, "Lp/Prog;")
            f = fields(c, prog)
            # The program ends when told to, with the values written into its holder.
            hc = class_id(c, "Lp/Holder;")
            hf = fields(c, hc)
            _, holder = static_value(c, prog, f["holder"][0])
            # Negative bytes and shorts are stored as the program reads them back.
            c.ok(9, 3, struct.pack(">IIIiIbIh", holder, 3, hf["b"][0], 77, hf["c"][0], -2,
                                   hf["d"][0], -300))
            c.ok(3, 2, struct.pack(">IIIh", prog, 1, f["offset"][0], -7))
            # The program may end, and the connection with it, before the reply is out.
            try:
                c.ok(3, 2, struct.pack(">IIIB", prog, 1, f["stop"][0], 1))
            except (jdwpc.JdwpError, OSError):
                pass
            self.assertTrue(run.wait_for("ended holder=1,77,-2,-300 offset=-7"), run.output())
        finally:
            run.end()

    def test_fuzz_session(self):
        run = Run("port=PORT", "suspend=n")
        try:
            self.assertTrue(run.wait_for("started"), run.output())
            self.assertEqual(jdwpc.fuzz("127.0.0.1", run.port, 400, 7, 10), 0)
            c = run.client()
            self.assertEqual(jdwpc.version(c)[0], "Veltra-XE   ")
            c.close()
        finally:
            run.end()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
