#!/usr/bin/env python3
"""The object streams under jrun against java -Xint on the same class files: the stream of an object
graph with every primitive type, arrays, NaNs, shared and cyclic references written under jrun is
byte for byte the one java writes; each reads the other's and prints the same values; a stream
whose class descriptor names a field the class lacks, one that puts an array into a String field,
and corrupt ones give the same outcome as under java.
usage: object_peer_test.py JRUN CLASSES"""
import random
import sys

from peer_run import Checks, Runner

jrun = Runner([sys.argv[1]], sys.argv[2])
java = Runner(["java", "-Xint"], sys.argv[2])
ok = Checks()

theirs = java.run("ObjectCheck", "write").strip()
ours = jrun.run("ObjectCheck", "write").strip()
ok.equal("the bytes written", ours, theirs)
reference = java.run("ObjectCheck", "read", theirs)
ok.equal("values read under jrun", jrun.run("ObjectCheck", "read", theirs), reference)
ok.equal("values of our stream under java", java.run("ObjectCheck", "read", ours), reference)
ok.equal("java's own reading is complete", "cycle true shared true" in reference and "Middle 7 base 42" in reference, True)

stream = bytes.fromhex(theirs)


def patched(old, new):
    assert stream.count(old) == 1, old
    return stream.replace(old, new).hex()


variants = {
    # The stream's field "kept" is not in the class (and the class's is not in the stream).
    "missing field": patched(b"\x00\x04kept", b"\x00\x04gone"),
    # The int[] of Pair.aaa arrives for the String field bbb.
    "wrong field type": patched(b"\x00\x03aaa", b"\x00\x03ccc").replace(
        b"\x00\x03bbb".hex(), b"\x00\x03aaa".hex()).replace(b"\x00\x03ccc".hex(), b"\x00\x03bbb".hex()),
    "truncated": stream[:len(stream) // 2].hex(),
    "bad magic": (b"\xac\xee" + stream[2:]).hex(),
    "bad handle": patched(b"\x71\x00\x7e\x00\x02", b"\x71\x00\x7e\x7f\x02") if stream.count(b"\x71\x00\x7e\x00\x02") == 1 else stream.hex(),
    "bad type code": (stream[:4] + b"\x6f" + stream[5:]).hex(),
    # The int[] {1, -1, MIN} claims 16M elements, far more than the stream and the handset's heap
    # hold: java makes the array and meets the end of the stream; the handset must not need the
    # memory first.
    "array longer than the stream": patched(b"\x78\x70\x00\x00\x00\x03\x00\x00\x00\x01\xff",
                                            b"\x78\x70\x01\x00\x00\x00\x00\x00\x00\x01\xff"),
}
for name, hexed in variants.items():
    want = java.run("ObjectCheck", "read", hexed)
    ok.equal(name, jrun.run("ObjectCheck", "read", hexed), want)

# Seeded mutations of the stream: whatever java makes of one, jrun makes the same, or both refuse it.
rnd = random.Random(110)
mutants = []
for _ in range(150):
    b = bytearray(stream)
    for _ in range(rnd.randrange(1, 4)):
        k = rnd.randrange(3)
        at = rnd.randrange(len(b))
        if k == 0:
            b[at] = rnd.randrange(256)
        elif k == 1:
            b[at] ^= 1 << rnd.randrange(8)
        else:
            del b[at:at + rnd.randrange(1, 9)]
    mutants.append(bytes(b).hex())
theirs_all = java.run("ObjectCheck", "read", *mutants).split("--\n")
ours_all = jrun.run("ObjectCheck", "read", *mutants).split("--\n")
ok.equal("mutant count", len(ours_all), len(mutants))
for i, (a, b) in enumerate(zip(ours_all, theirs_all)):
    both_refuse = a.startswith("exception ") and b.startswith("exception ")
    ok.equal("mutant %d" % i, a if not both_refuse else "refused", b if not both_refuse else "refused")
ok.finish()
