#!/usr/bin/env python3
"""Reads a resource image ("ORES") on its own, from the format's description, and prints one
line per resource: id, type (without '/'), size and the bytes in hexadecimal (compressed
entries inflated with zlib). Exit status 1 for an image it cannot read."""
import struct
import sys
import zlib


def read(path):
    data = open(path, 'rb').read()
    word = lambda pos: struct.unpack_from('<I', data, pos)[0]
    if data[:4] != b'ORES':
        raise ValueError('no magic')
    version, n = word(4), word(8)
    if version not in (1, 2):
        raise ValueError('version %d' % version)
    t = word(12 + 4 * n)
    groups = []
    for g in range(t):
        at = 4 * (n + 4 + g)
        rec = at + (word(at) & ~3)
        first, count = word(rec + 4), word(rec + 8)
        name = data[rec + 12:data.index(b'\0', rec + 12)].decode()
        groups.append((name, first, count))
    entries = []
    for i in range(n):
        at = 4 * (3 + i)
        pos = at + 4 + (word(at) & ~3)
        size, group = word(pos), word(pos + 4)
        entries.append((group, data[pos + 8:pos + 8 + size]))
    if version == 2:
        group, table = entries.pop()
        assert group == t
        ids = [struct.unpack_from('<II', table, 8 * k) for k in range(len(table) // 8)]
    else:
        ids = [(i + 1, i) for i in range(n)]
    out = []
    for rid, index in ids:
        group, raw = entries[index]
        name = groups[group][0]
        first, count = groups[group][1], groups[group][2]
        assert first <= index < first + count, 'entry outside its group'
        if name.startswith('/'):
            size = struct.unpack_from('<I', raw)[0]
            raw = zlib.decompress(raw[4:], 13)
            assert len(raw) == size
            name = name[1:]
        out.append((rid, name, raw))
    return version, out


def main():
    try:
        version, resources = read(sys.argv[1])
    except Exception as e:  # a damaged image
        print('bad image: %s' % e)
        return 1
    print('version %d' % version)
    for rid, name, raw in resources:
        print('%d %s %d %s' % (rid, name, len(raw), raw.hex()))
    return 0


if __name__ == '__main__':
    sys.exit(main())
