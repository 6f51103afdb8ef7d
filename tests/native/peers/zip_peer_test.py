#!/usr/bin/env python3
"""java.util.zip under jrun against Python's zlib: deflate at every level and strategy, raw and
wrapped, inflated by zlib; zlib's and gzip's output inflated under jrun, with a preset dictionary,
a wrong one, corrupt and truncated input; checksums; the stream states.
usage: zip_peer_test.py JRUN CLASSES"""
import gzip
import sys
import zlib

from peer_run import Checks, Runner, sample

jrun = Runner([sys.argv[1]], sys.argv[2])
ok = Checks()

data = sample(20000, 7)
for level in (-1, 0, 1, 5, 9):
    for strategy in (0, 1, 2):
        for nowrap in (0, 1):
            r = jrun.lines("ZipCheck", "deflate", level, strategy, nowrap, len(data), 7)
            packed = bytes.fromhex(r["out"])
            d = zlib.decompressobj(-15 if nowrap else 15)
            ok.equal("deflate %d %d %d" % (level, strategy, nowrap), d.decompress(packed) + d.flush(), data)
            ok.equal("deflate %d %d %d ends" % (level, strategy, nowrap), (d.eof, d.unused_data), (True, b""))
            ok.equal("totals %d %d %d" % (level, strategy, nowrap), r["totals"], "%d %d" % (len(data), len(packed)))
            if not nowrap:
                ok.equal("adler %d" % level, int(r["adler"], 16), zlib.adler32(data))

# A preset dictionary on our side, read by zlib with the same dictionary.
dictionary = sample(300, 7)[:200]
r = jrun.lines("ZipCheck", "deflate", 6, 0, 0, 5000, 7, dictionary.hex())
d = zlib.decompressobj(zdict=dictionary)
ok.equal("our dictionary", d.decompress(bytes.fromhex(r["out"])), sample(5000, 7))

# zlib's streams inflated by us.
for level in (0, 1, 6, 9):
    for wbits, nowrap in ((15, 0), (-15, 1)):
        c = zlib.compressobj(level, zlib.DEFLATED, wbits)
        packed = c.compress(data) + c.flush()
        r = jrun.lines("ZipCheck", "inflate", nowrap, packed.hex())
        ok.equal("inflate %d %d" % (level, wbits), bytes.fromhex(r["out"]), data)
        ok.equal("inflate %d %d state" % (level, wbits), r["finished"], "true remaining 0")
        ok.equal("inflate totals %d %d" % (level, wbits), r["totals"], "%d %d" % (len(packed), len(data)))

# Bytes after the end of the stream stay as the remaining input.
packed = zlib.compress(b"hello hello hello") + b"TAIL"
r = jrun.lines("ZipCheck", "inflate", 0, packed.hex())
ok.equal("trailing bytes", (bytes.fromhex(r["out"]), r["finished"]), (b"hello hello hello", "true remaining 4"))

# A zlib stream made with a preset dictionary: header and dictionary identifier consumed first.
c = zlib.compressobj(zdict=dictionary)
packed = c.compress(sample(5000, 7)) + c.flush()
r = jrun.lines("ZipCheck", "inflate", 0, packed.hex(), dictionary.hex())
ok.equal("needs dictionary", r["needs"], "dictionary %x remaining 1" % zlib.adler32(dictionary))
ok.equal("with dictionary", bytes.fromhex(r["out"]), sample(5000, 7))
r = jrun.lines("ZipCheck", "inflate", 0, packed.hex(), (b"x" + dictionary).hex())
ok.equal("wrong dictionary", "IllegalArgumentException" in r and "out" not in r, True)

# Corrupt input: zlib's own message.
for name, bad, nowrap in (("distance", bytes.fromhex("c36ed80e71e0"), 1),
                          ("block type", bytes.fromhex("c7dd01e48875"), 1),
                          ("stored lengths", bytes.fromhex("f1c26b30f90e"), 1),
                          ("header", b"\x78\x9c\xff\xff\xff\xff", 0),
                          ("check", zlib.compress(b"abcdef")[:-1] + b"\x00", 0)):
    try:
        d = zlib.decompressobj(-15 if nowrap else 15)
        d.decompress(bad)
        want = None
    except zlib.error as e:
        want = str(e).split(": ", 1)[-1]
    r = jrun.lines("ZipCheck", "inflate", nowrap, bad.hex())
    got = r.get("DataFormatException")
    ok.equal("corrupt %s" % name, got is not None and want is not None and want.endswith(got), True)
r = jrun.lines("ZipCheck", "inflate", 0, zlib.compress(data)[:100].hex())
ok.equal("truncated", "truncated" in r and bytes.fromhex(r["out"]) == data[:len(bytes.fromhex(r["out"]))], True)

# gzip both ways.
r = jrun.lines("ZipCheck", "gzip", 3000, 11)
ok.equal("gzip", gzip.decompress(bytes.fromhex(r["out"])), sample(3000, 11))
theirs = gzip.compress(sample(3000, 12), mtime=0)
ok.equal("gunzip", bytes.fromhex(jrun.lines("ZipCheck", "gunzip", theirs.hex())["out"]), sample(3000, 12))
named = bytearray(gzip.compress(sample(100, 3), mtime=0))
named[3] |= 8  # a file name after the header
named[10:10] = b"name.txt\x00"
ok.equal("gunzip with a name", bytes.fromhex(jrun.lines("ZipCheck", "gunzip", bytes(named).hex())["out"]), sample(100, 3))
broken = bytearray(theirs)
broken[-5] ^= 1
ok.equal("gunzip bad trailer", jrun.lines("ZipCheck", "gunzip", bytes(broken).hex()).get("IOException"), "Corrupt GZIP trailer")

r = jrun.lines("ZipCheck", "stream", 12000, 5)
ok.equal("deflater stream", zlib.decompress(bytes.fromhex(r["out"])), sample(12000, 5))
ok.equal("inflater stream", r["same"], "true")

for blob in (b"", b"a", bytes(range(256)) * 3):
    r = jrun.lines("ZipCheck", "sums", blob.hex() or "-")
    ok.equal("crc32 %d" % len(blob), r["crc"], "%x %x" % (zlib.crc32(blob), zlib.crc32(blob)))
    ok.equal("adler32 %d" % len(blob), r["adler"], "%x %x" % (zlib.adler32(blob), zlib.adler32(blob)))

states = jrun.run("ZipCheck", "states").splitlines()
tail = zlib.compress(b"\x01\x02\x03")
ok.equal("states", states, [
    "level 10 IllegalArgumentException",
    "finish true %d %d" % (len(tail), len(tail)),
    "deflate after end NullPointerException",
    "no room 0 same",
    "after reset 0 0 true",
    "again 3 true",
    "getAdler after end NullPointerException",
    "getTotalIn after end NullPointerException",
    "getTotalOut after end NullPointerException",
    "reset after end NullPointerException",
    "inflate after end NullPointerException",
    "input range ArrayIndexOutOfBoundsException",
    "dictionary range ArrayIndexOutOfBoundsException",
])
ok.finish()
