#!/usr/bin/env python3
"""zip_peer.py JRUN CLASSES: zip archives between the class library and Python's zipfile.
Archives that ZipPeer writes under jrun must pass zipfile's checks and hold the seeded data,
names and comments; archives that zipfile writes (stored and deflated at several levels, data
descriptors from an unseekable stream, UTF-8 names) must read back under jrun (given as hexadecimal arguments) with the same
names, sizes and checksums."""
import io
import random
import subprocess
import sys
import zipfile
import zlib


def java_data(n, seed):
    """ZipPeer.data: java.util.Random(seed) for every third byte, letters between."""
    mult, mask = 0x5DEECE66D, (1 << 48) - 1
    s = (seed ^ mult) & mask
    out = bytearray(n)
    for i in range(n):
        if i % 3 == 0:
            # nextInt(256): a power of two takes the top bits of next(31).
            s = (s * mult + 0xB) & mask
            bits = s >> (48 - 31)
            out[i] = (256 * bits) >> 31
        else:
            out[i] = ord('a') + (i * seed) % 5
    return bytes(out)


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.buf = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.buf += b
        return len(b)


def main():
    jrun, classes = sys.argv[1:3]
    failures = []
    count = 12
    run = subprocess.run([jrun, '-cp', classes, 'ZipPeer', 'write', str(count)], capture_output=True, timeout=300)
    if run.returncode != 0:
        print(run.stderr.decode(errors='replace'))
        return 1
    z = zipfile.ZipFile(io.BytesIO(run.stdout))
    bad = z.testzip()
    if bad is not None:
        failures.append('zipfile finds %s damaged' % bad)
    if z.comment != b'written by ZipPeer':
        failures.append('archive comment %r' % z.comment)
    infos = z.infolist()
    if len(infos) != count:
        failures.append('%d entries' % len(infos))
    for i, info in enumerate(infos[:count]):
        name = '\u00fcber/\u00e9t\u00e9 %d' % i if i == 1 else 'entry%d.bin' % i
        want = java_data(i * 997 % 40000, i + 1)
        method = zipfile.ZIP_STORED if i % 3 == 2 else zipfile.ZIP_DEFLATED
        comment = ('comment %d' % i).encode() if i % 2 == 0 else b''
        got = z.read(info)
        if info.filename != name or info.compress_type != method or got != want or info.comment != comment:
            failures.append('entry %d: %r method %d, %d bytes (want %d), comment %r'
                            % (i, info.filename, info.compress_type, len(got), len(want), info.comment))

    # Archives from zipfile, to a seekable buffer and to a stream (data descriptors).
    rnd = random.Random(7)
    expected = []
    for target in ('seekable', 'stream'):
        sink = io.BytesIO() if target == 'seekable' else Unseekable()
        with zipfile.ZipFile(sink, 'w') as w:
            for i in range(8):
                size = rnd.choice([0, 1, 100, 5000, 20000])
                content = bytes(rnd.getrandbits(8) if j % 4 == 0 else 65 + j % 7 for j in range(size))
                name = '%s/\u00e4\u00f6 %d.dat' % (target, i) if i == 3 else '%s/%d.dat' % (target, i)
                # A stream's entries carry data descriptors, which only deflated entries may have.
                method = zipfile.ZIP_STORED if i % 2 and target == 'seekable' else zipfile.ZIP_DEFLATED
                info = zipfile.ZipInfo(name, date_time=(2004, 2, 29, 12, 30, 10))
                info.compress_type = method
                if target == 'stream':
                    with w.open(info, 'w') as f:
                        f.write(content)
                else:
                    w.writestr(info, content, compress_type=method, compresslevel=1 + i % 9)
                expected.append('%s|%d|%d|%d' % (name, 8 if method == zipfile.ZIP_DEFLATED else 0, size,
                                                 zlib.crc32(content)))
        archive = bytes(sink.getvalue() if target == 'seekable' else sink.buf)
        text = archive.hex()
        pieces = [text[k:k + 100000] for k in range(0, len(text), 100000)]
        run = subprocess.run([jrun, '-cp', classes, 'ZipPeer', 'read'] + pieces, capture_output=True, timeout=300)
        lines = [l for l in run.stdout.decode('utf-8', errors='replace').split('\n') if '|' in l]
        got = ['|'.join(l.split('|')[:4]) for l in lines]
        want = expected[-8:]
        if run.returncode != 0 or got != want:
            failures.append('%s archive read back as %s, want %s (%s)' % (target, got, want, run.stderr[-300:]))
        # Sizes and checksums that the headers carry are the data's, once an entry is read.
        for l in lines:
            f = l.split('|')
            if f[4] != f[2] or f[5] != f[3]:
                failures.append('%s: entry fields %s' % (target, l))

    for f in failures:
        print('FAIL', f)
    print('ok zip peer' if not failures else 'FAIL zip peer')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
