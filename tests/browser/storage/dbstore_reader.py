#!/usr/bin/env python3
"""An independent reader of block-store files, written from the file's tables alone.

Prints the records in list order as `record N SIZE TEXT`, then `end COUNT` and `free BYTES`
(the free blocks of the on-disk map times the block size; `free stale` when the header says the
map is stale). It checks that the list's previous links, the header's tail and, for a map that
is not stale, every bit of the free map agree with the chains; any disagreement is printed on
stderr and makes the exit status 1.
"""
import struct
import sys


class Broken(Exception):
    pass


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def escaped(data):
    out = []
    for c in data.decode("latin-1"):
        out.append({"\n": "\\n", "\r": "\\r", "\\": "\\\\"}.get(c, c))
    return "".join(out)


class Store:
    def __init__(self, data):
        if len(data) < 28:
            raise Broken("shorter than the header")
        if data[12:16] != b"NQDB":
            raise Broken("wrong magic")
        if data[16] != 1:
            raise Broken("version %d" % data[16])
        self.data = data
        self.bs = u16(data, 18)
        if self.bs not in (32, 64, 128, 256, 512):
            raise Broken("block size %d" % self.bs)
        self.blocks = (len(data) + self.bs - 1) // self.bs
        self.head, self.tail = u16(data, 4), u16(data, 6)
        self.map_blocks, self.pending, self.global_record = (
            u16(data, 20), u16(data, 22), u16(data, 24))

    def block(self, n):
        if n <= 0 or n >= self.blocks:
            raise Broken("block %d outside the file's %d blocks" % (n, self.blocks))
        return self.data[n * self.bs:(n + 1) * self.bs]

    def chain(self, first):
        """The blocks of a chain by their links."""
        seen, n = [], first
        while n:
            if n in seen:
                raise Broken("chain from %d loops" % first)
            seen.append(n)
            n = u16(self.block(n), 0)
        return seen

    def record(self, first):
        b = self.block(first)
        size = u32(b, 8)
        out = bytearray(b[12:])
        for n in self.chain(first)[1:]:
            out += self.block(n)[4:]
        if len(out) < size:
            raise Broken("record %d: size %d beyond its chain" % (first, size))
        return bytes(out[:size])

    def records(self):
        """(number, content) in list order, checking the previous links and the tail."""
        out, prev, n = [], 0, self.head
        while n:
            if any(r == n for r, _ in out):
                raise Broken("the record list loops at %d" % n)
            b = self.block(n)
            if u16(b, 6) != prev:
                raise Broken("record %d: previous link %d, not %d" % (n, u16(b, 6), prev))
            out.append((n, self.record(n)))
            prev, n = n, u16(b, 4)
        if self.tail != prev:
            raise Broken("tail %d, the list ends at %d" % (self.tail, prev))
        return out

    def used_blocks(self):
        used = {0}
        for n, _ in self.records():
            used.update(self.chain(n))
        if self.blocks > 1:
            used.update(self.chain(1))
        if self.global_record:
            used.update(self.chain(self.global_record))
        return used

    def free_map(self):
        """The on-disk map's bits, None while it is stale."""
        if not self.map_blocks:
            return None
        bits = bytearray()
        for n in self.chain(1)[:self.map_blocks]:
            bits += self.block(n)[4:]
        return bits

    def check_free_map(self):
        """The free blocks' byte count; raises when a bit disagrees with the chains."""
        bits = self.free_map()
        if bits is None:
            return None
        if len(self.chain(1)) < self.map_blocks:
            raise Broken("the free-map chain is shorter than the header says")
        if len(bits) * 8 < self.blocks:
            raise Broken("the free map does not cover the file")
        used = self.used_blocks()
        zeros = 0
        for i in range(len(bits) * 8):
            bit = (bits[i // 8] >> (i % 8)) & 1
            want = 1 if (i in used or i >= self.blocks) else 0
            if bit != want:
                raise Broken("free-map bit %d is %d, the chains say %d" % (i, bit, want))
            zeros += 1 - bit
        return zeros * self.bs


def listing(data):
    """The lines the reader prints for a file's bytes."""
    s = Store(data)
    lines = ["record %d %d %s" % (n, len(c), escaped(c)) for n, c in s.records()]
    lines.append("end %d" % len(lines))
    free = s.check_free_map()
    lines.append("free stale" if free is None else "free %d" % free)
    return lines


def main():
    if len(sys.argv) != 2:
        print("usage: dbstore_reader.py FILE", file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        for line in listing(data):
            print(line)
    except Broken as e:
        print("dbstore_reader: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
