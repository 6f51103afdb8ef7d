"""A debugging session on the JDWP wire: IDSizes, threads, classes and their line tables,
breakpoints by class and line, steps, frames and locals, invocations and the wait for an event.
Works with 4-byte and 8-byte IDs (ours and the JDK's agent). Used by jdwpc's session commands and
by the debugger tests."""
import struct
import time

import jdwp_wire as jdwpc
from jdwp_wire import JdwpError

# Event kinds, suspend policies, step sizes and depths.
SINGLE_STEP, BREAKPOINT, EXCEPTION, THREAD_START, THREAD_END = 1, 2, 4, 6, 7
CLASS_PREPARE, METHOD_ENTRY, VM_START, VM_DEATH = 8, 40, 90, 99
FIELD_ACCESS, FIELD_MODIFICATION = 20, 21
NONE, EVENT_THREAD, ALL = 0, 1, 2
MIN, LINE = 0, 1
INTO, OVER, OUT = 0, 1, 2


class Reader(jdwpc.Reader):
    """A reply or event reader that knows the connection's ID size."""

    def __init__(self, data, id_size):
        super().__init__(data)
        self.id_size = id_size

    def id(self):
        return int.from_bytes(self.take(self.id_size), "big")

    def location(self):
        return (self.u8(), self.id(), self.id(), self.long())

    def value(self):
        tag = chr(self.u8())
        width = {"B": 1, "Z": 1, "C": 2, "S": 2, "I": 4, "F": 4, "J": 8, "D": 8, "V": 0}
        if tag in width:
            raw = self.take(width[tag])
            if tag in "BSIJ":
                return tag, int.from_bytes(raw, "big", signed=True)
            if tag == "F":
                return tag, struct.unpack(">f", raw)[0]
            if tag == "D":
                return tag, struct.unpack(">d", raw)[0]
            return tag, int.from_bytes(raw, "big") if raw else None
        return tag, self.id()


class Debugger:
    """One JDWP session with the operations the scenarios need."""

    def __init__(self, host, port, timeout=30.0):
        self.c = jdwpc.Client(host, port, timeout, connect_wait=30.0)
        r = self.c.ok(1, 7)
        sizes = [r.int() for _ in range(5)]
        self.id_size = sizes[1]
        self.pending = []
        self.seen = []  # every Event Composite read, in order

    def close(self):
        self.c.close()

    def ident(self, value):
        return value.to_bytes(self.id_size, "big")

    def command(self, command_set, command, data=b""):
        error, body = self.c.command(command_set, command, data)
        self._take_events()
        return error, Reader(body, self.id_size)

    def ok(self, command_set, command, data=b""):
        error, r = self.command(command_set, command, data)
        if error:
            raise JdwpError("command %d/%d answered error %d" % (command_set, command, error))
        return r

    # --- Events ---------------------------------------------------------------------------

    def _take_events(self):
        while self.c.events:
            code, body = self.c.events.pop(0)
            if code == b"\x40\x64":
                self.pending.append(self.decode_composite(body))

    def decode_composite(self, body):
        r = Reader(body, self.id_size)
        policy = r.u8()
        events = []
        for _ in range(r.int()):
            kind = r.u8()
            e = {"kind": kind, "request": r.int()}
            if kind in (SINGLE_STEP, BREAKPOINT, METHOD_ENTRY, 41):
                e["thread"], e["location"] = r.id(), r.location()
            elif kind == EXCEPTION:
                e["thread"], e["location"] = r.id(), r.location()
                e["exception"] = r.value()
                e["catch"] = r.location()
            elif kind in (THREAD_START, THREAD_END, VM_START):
                e["thread"] = r.id()
            elif kind == CLASS_PREPARE:
                e["thread"] = r.id()
                e["tag"], e["type"], e["signature"], e["status"] = r.u8(), r.id(), r.string(), r.int()
            elif kind in (FIELD_ACCESS, FIELD_MODIFICATION):
                e["thread"], e["location"] = r.id(), r.location()
                e["field type"], e["field class"], e["field"] = r.u8(), r.id(), r.id()
                e["object"] = r.value()
                if kind == FIELD_MODIFICATION:
                    e["value"] = r.value()
            elif kind == VM_DEATH:
                pass
            else:
                raise JdwpError("event kind %d not decoded" % kind)
            events.append(e)
        return policy, events

    def wait_event(self, kinds, seconds=60):
        """The next Event Composite holding an event of one of the kinds: (policy, events);
        composites of other kinds are passed over."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            self._take_events()
            while self.pending:
                policy, events = self.pending.pop(0)
                self.seen.append((policy, events))
                if any(e["kind"] in kinds for e in events):
                    return policy, events
            self.c.sock.settimeout(max(0.1, deadline - time.time()))
            rid, flags, code, body = self.c.read_packet()
            if not flags & 0x80 and code == b"\x40\x64":
                self.pending.append(self.decode_composite(body))
        raise JdwpError("no event of kinds %r" % (kinds,))

    # --- Requests -------------------------------------------------------------------------

    def set_request(self, kind, policy, modifiers=b"", count=0):
        r = self.ok(15, 1, struct.pack(">BBi", kind, policy, count) + modifiers)
        return r.int()

    def set_request_raw(self, kind, policy, count, modifiers):
        error, r = self.command(15, 1, struct.pack(">BBi", kind, policy, count) + modifiers)
        return error, (r.int() if not error else None)

    def clear(self, kind, request):
        self.ok(15, 2, struct.pack(">Bi", kind, request))

    def class_match(self, pattern):
        return b"\x05" + jdwpc.s(pattern)

    def class_exclude(self, pattern):
        return b"\x06" + jdwpc.s(pattern)

    def count_modifier(self, n):
        return b"\x01" + struct.pack(">i", n)

    def location_modifier(self, class_id, method_id, index):
        return (b"\x07" + b"\x01" + self.ident(class_id) + self.ident(method_id) +
                struct.pack(">q", index))

    def thread_modifier(self, thread):
        return b"\x03" + self.ident(thread)

    def step_modifier(self, thread, size, depth):
        return b"\x0a" + self.ident(thread) + struct.pack(">ii", size, depth)

    # --- Classes, methods and lines -------------------------------------------------------

    def class_id(self, signature):
        r = self.ok(1, 2, jdwpc.s(signature))
        n = r.int()
        if not n:
            return None
        r.u8()
        return r.id()

    def methods(self, class_id):
        r = self.ok(2, 5, self.ident(class_id))
        out = {}
        for _ in range(r.int()):
            mid, name, sig, _mods = r.id(), r.string(), r.string(), r.int()
            out[(name, sig)] = mid
            out.setdefault(name, mid)
        return out

    def fields(self, class_id):
        r = self.ok(2, 4, self.ident(class_id))
        out = {}
        for _ in range(r.int()):
            fid, name, _sig, _mods = r.id(), r.string(), r.string(), r.int()
            out[name] = fid
        return out

    def field_modifier(self, class_id, field_id):
        return b"\x09" + self.ident(class_id) + self.ident(field_id)

    def line_table(self, class_id, method_id):
        r = self.ok(6, 1, self.ident(class_id) + self.ident(method_id))
        r.long(), r.long()
        return [(r.long(), r.int()) for _ in range(r.int())]

    def method_name(self, class_id, method_id):
        names = self.methods(class_id)
        for key, mid in names.items():
            if isinstance(key, tuple) and mid == method_id:
                return key[0]
        return None

    def line_of(self, location):
        _tag, cid, mid, index = location
        best = None
        for start, line in self.line_table(cid, mid):
            if start <= index and (best is None or start >= best[0]):
                best = (start, line)
        return best[1] if best else -1

    def breakpoint_at(self, class_id, line, policy=EVENT_THREAD, extra=b"", extra_count=0):
        """A breakpoint at the first index of the line in the class's methods."""
        for key, mid in self.methods(class_id).items():
            if not isinstance(key, tuple):
                continue
            try:
                table = self.line_table(class_id, mid)
            except JdwpError:
                continue
            starts = [s for s, l in table if l == line]
            if starts:
                return self.set_request(BREAKPOINT, policy,
                                        self.location_modifier(class_id, mid, min(starts)) + extra,
                                        1 + extra_count)
        raise JdwpError("no code at line %d" % line)

    # --- Threads, frames and values -------------------------------------------------------

    def threads(self):
        r = self.ok(1, 4)
        return [r.id() for _ in range(r.int())]

    def thread_name(self, thread):
        return self.ok(11, 1, self.ident(thread)).string()

    def suspend_count(self, thread):
        return self.ok(11, 12, self.ident(thread)).int()

    def frames(self, thread):
        r = self.ok(11, 6, self.ident(thread) + struct.pack(">ii", 0, -1))
        return [(r.id(), r.location()) for _ in range(r.int())]

    def frame_lines(self, thread):
        """(method name, line) of each frame whose class has lines."""
        out = []
        for _fid, loc in self.frames(thread):
            name = self.method_name(loc[1], loc[2])
            try:
                line = self.line_of(loc)
            except JdwpError:
                line = -1
            out.append((name, line))
        return out

    def locals(self, thread, frame_index=0):
        """The frame's visible variables by name: the variable table, then their values."""
        fid, loc = self.frames(thread)[frame_index]
        _tag, cid, mid, index = loc
        r = self.ok(6, 2, self.ident(cid) + self.ident(mid))
        r.int()
        slots = []
        for _ in range(r.int()):
            start, name, sig, length, slot = r.long(), r.string(), r.string(), r.int(), r.int()
            if start <= index < start + length:
                slots.append((name, sig, slot))
        data = self.ident(thread) + self.ident(fid) + struct.pack(">i", len(slots))
        for _name, sig, slot in slots:
            data += struct.pack(">i", slot) + sig[0].encode()
        r = self.ok(16, 1, data)
        r.int()
        return {name: r.value()[1] for name, _sig, _slot in slots}

    def resume(self):
        self.ok(1, 9)

    def suspend(self):
        self.ok(1, 8)

    def step(self, thread, size, depth, excludes=()):
        mods = self.step_modifier(thread, size, depth) + b"".join(self.class_exclude(p)
                                                                   for p in excludes)
        mods += self.count_modifier(1)
        return self.set_request(SINGLE_STEP, EVENT_THREAD, mods, 2 + len(excludes))

    def invoke_static(self, class_id, thread, method_id, args, options=0):
        """ClassType InvokeMethod: (error, value, exception)."""
        data = self.ident(class_id) + self.ident(thread) + self.ident(method_id)
        data += struct.pack(">i", len(args))
        for tag, value in args:
            data += tag.encode() + value
        data += struct.pack(">i", options)
        error, r = self.command(3, 3, data)
        if error:
            return error, None, None
        return 0, r.value(), r.value()

    def class_of_object(self, object_id):
        r = self.ok(9, 1, self.ident(object_id))
        r.u8()
        cid = r.id()
        return self.ok(2, 1, self.ident(cid)).string()
