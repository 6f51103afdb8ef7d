#!/usr/bin/env python3
"""An independent reader of the flash file system's volumes in a NAND image.

It parses the header places, the directory and journal units, replays the journal and follows
the cluster chains, then checks that its view agrees with what nandimg (the system's own code)
lists and reads. Run with --nandimg PATH; it builds its own image in a temporary directory.
Alone, `ffs_reader.py IMAGE VOL` prints the reader's listing of a volume.
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

BLOCK = 16384
UNIT = 65536
PAGE = 512
PART2 = 0x660000
K = 16  # clusters per unit (4 KB clusters)
CLUSTER = UNIT // K
DIR_ENTRIES = UNIT // 32
END, BAD, RELEASED, JOURNAL, DIRUNIT, FREE = 0xFFF0, 0xFFF1, 0xFFF2, 0xFFF3, 0xFFF8, 0xFFFF


class Damaged(Exception):
    pass


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def seq_base(gen):
    return ((gen % 2048) << 17) | 0x10000


class Volume:
    def __init__(self, image, vol):
        self.img = image
        size = len(image)
        end_block = ((size - PART2) >> 14) + PART2 // 16384 - 1
        start, end = (PART2 // 16384, 2432) if vol == 0 else (2432, end_block - 1)
        self.units = ((end - start) * BLOCK) // UNIT
        self.first = (start * BLOCK + UNIT - 1) // UNIT
        self.clusters = K * (self.units - 1)
        self.chain_off = 16 + ((2 * self.units + 3) & ~3)
        self.mount()

    def unit(self, phys, off=0, length=UNIT):
        at = (self.first + phys) * UNIT + off
        return self.img[at:at + length]

    def u16s(self, image, off, n):
        return list(struct.unpack_from("<%dH" % n, image, off))

    def header(self, place):
        h = self.unit(place)
        if len(h) < UNIT or struct.unpack_from("<I", h, 0)[0] != crc(h[4:]):
            return None
        return bytearray(h)

    def mount(self):
        h0, h1 = self.header(0), self.header(1)
        g = lambda h: struct.unpack_from("<I", h, 4)[0]
        if h0 and h1:
            if g(h0) == g(h1) + 1:
                h = h0
            elif g(h1) == g(h0) + 1:
                h = h1
            else:
                raise Damaged("generations not one apart")
        else:
            h = h0 or h1
        if h is None:
            raise Damaged("no valid header")
        gen = g(h)
        self.generation = gen
        chains = self.u16s(h, self.chain_off, self.clusters)
        umap = self.u16s(h, 16, self.units)
        dirc = chains.index(DIRUNIT)
        d = bytearray(self.unit(umap[dirc // K], 0, DIR_ENTRIES * 32))
        if crc(bytes(d)) != struct.unpack_from("<I", h, 12)[0]:
            raise Damaged("directory CRC")
        jphys = umap[chains.index(JOURNAL) // K]
        journal = self.unit(jphys)
        self.image, self.dir = self.replay(journal, h, d, seq_base(gen))
        # Every commit stores the directory's CRC in the image, so it holds after the replay too.
        if crc(bytes(self.dir)) != struct.unpack_from("<I", self.image, 12)[0]:
            raise Damaged("directory CRC after the journal")
        self.chains = self.u16s(self.image, self.chain_off, self.clusters)
        self.map = self.u16s(self.image, 16, self.units)

    @staticmethod
    def record(journal, pos, expect):
        """(is_dir, length, runs) of a good record with sequence expect, else None or 'bad'."""
        if pos + 4 > len(journal):
            return None
        seqw = struct.unpack_from("<I", journal, pos)[0]
        if seqw == 0xFFFFFFFF or (seqw & 0x0FFFFFFF) != (expect & 0x0FFFFFFF):
            return None
        if pos + 16 > len(journal):
            return "bad"
        length, nruns = struct.unpack_from("<II", journal, pos + 4)
        if length < 16 or length > len(journal) - pos:
            return "bad"
        if crc(journal[pos:pos + length - 4]) != struct.unpack_from("<I", journal, pos + (length & ~3) - 4)[0]:
            return "bad"
        runs, p = [], pos + 12
        for _ in range(nruns):
            w = struct.unpack_from("<I", journal, p)[0]
            first, count = w >> 16, w & 0xFFFF
            runs.append((first, journal[p + 4:p + 4 + 4 * count]))
            p += 4 + 4 * count
        if p != pos + (length & ~3) - 4:
            raise Damaged("record runs")
        return bool(seqw & 0x80000000), length, runs

    def replay(self, journal, image, directory, last):
        pos = 0
        while True:
            r = self.record(journal, pos, last + 1)
            if r is None or r == "bad":
                break
            is_dir, length, runs = r
            commit = [(is_dir, runs)]
            ipos = pos
            if is_dir:
                ipos = pos + length
                r2 = self.record(journal, ipos, last + 2)
                if r2 is None or r2 == "bad" or r2[0]:
                    break
                length = r2[1]
                commit.append((False, r2[2]))
            for to_dir, rs in commit:
                target = directory if to_dir else image
                for first, data in rs:
                    target[first * 4:first * 4 + len(data)] = data
            last += len(commit)
            pos = (ipos + length + PAGE - 1) // PAGE * PAGE
        return image, directory

    def entry(self, i):
        return struct.unpack_from("<B13sHIHHII", self.dir, 32 * i)

    def name(self, i):
        flags, first13, cont = self.entry(i)[:3]
        out = first13.split(b"\0")[0]
        if len(out) < 13:
            return out
        part = 0 if flags & 0x10 else 1 if flags & 0x20 else None
        while part is not None:
            sflags, ca, cb = struct.unpack_from("<B3xHH", self.dir, 32 * cont)
            piece = self.dir[32 * cont + 8 + 12 * part:32 * cont + 20 + 12 * part]
            out += piece.split(b"\0")[0]
            if b"\0" in piece:
                break
            a, b = (0x10, 0x20) if part == 0 else (0x40, 0x80)
            nxt = ca if part == 0 else cb
            part = 0 if sflags & a else 1 if sflags & b else None
            cont = nxt
        return out

    def content(self, first, length):
        data, c = bytearray(), first
        while c < END and len(data) < length:
            phys = self.map[c // K]
            data += self.unit(phys, (c % K) * CLUSTER, CLUSTER)
            c = self.chains[c]
        return bytes(data[:length])

    def tree(self):
        """{path: (is_dir, length, bytes)} of every entry below the root."""
        result = {}

        def walk(parent, prefix):
            for i in range(1, DIR_ENTRIES):
                flags, _, _, _, first, par, length, _ = self.entry(i)
                if not flags & 1 or par != parent:
                    continue
                path = prefix + "/" + self.name(i).decode("latin-1")
                if flags & 2:
                    result[path] = (True, 0, b"")
                    walk(i, path)
                else:
                    result[path] = (False, length, self.content(first, length))

        walk(0, "")
        return result


def nandimg(tool, *args, data=None):
    r = subprocess.run([tool, *args], input=data, capture_output=True)
    if r.returncode != 0:
        raise RuntimeError("nandimg %s: %s" % (" ".join(args), r.stderr.decode()))
    return r.stdout


def check(tool):
    rng = random.Random(7)
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        img = os.path.join(tmp, "nand.img")
        nandimg(tool, "mkfs", img, "64")
        for vol in ("0", "1"):
            nandimg(tool, "mkdir", img, vol, "/apps")
            nandimg(tool, "mkdir", img, vol, "/apps/a directory with a long name")
            # What was sent: every file's bytes by path, and the directories.
            sent = {"/apps": None, "/apps/a directory with a long name": None}
            names = []
            for i in range(40):
                size = rng.choice([0, 1, 100, 4095, 4096, 4097, 20000, 70000])
                name = "/apps/" + ("f%d" % i) + "x" * rng.choice([0, 11, 12, 13, 40, 200])
                if i % 5 == 0:
                    name = "/apps/a directory with a long name/deep%d" % i
                data = os.urandom(size)
                nandimg(tool, "put", img, vol, name, data=data)
                sent[name] = data
                names.append(name)
            for name in names[::7]:
                nandimg(tool, "rm", img, vol, name)
                del sent[name]
            nandimg(tool, "mv", img, vol, names[1], "/moved to the root")
            sent["/moved to the root"] = sent.pop(names[1])
            nandimg(tool, "put", img, vol, names[2], data=b"rewritten")
            sent[names[2]] = b"rewritten"
            # Enough small commits that full images and new journal units appear.
            for i in range(140 if vol == "0" else 10):
                nandimg(tool, "put", img, vol, "/counter", data=str(i).encode())
            sent["/counter"] = str(i).encode()
            with open(img, "rb") as f:
                image = f.read()
            v = Volume(image, int(vol))
            ours = v.tree()
            if vol == "0" and v.generation < 3:
                print("volume 0: the workload wrote no further full image")
                failed += 1
            listed = {}
            for line in nandimg(tool, "ls", "-R", img, vol, "/").decode("latin-1").splitlines():
                kind, length, path = line.split(None, 2)
                listed[path] = (kind == "d", int(length))
            mine = {p: (d, n) for p, (d, n, _) in ours.items()}
            if mine != listed:
                print("volume %s: listings differ:\n reader %s\n system %s" % (vol, sorted(mine), sorted(listed)))
                failed += 1
            else:
                passed += 1
            if set(ours) != set(sent):
                print("volume %s: reader sees %s, sent %s" % (vol, sorted(ours), sorted(sent)))
                failed += 1
            for path, want in sent.items():
                is_dir, length, data = ours.get(path, (None, -1, None))
                if want is None:
                    ok = is_dir is True
                else:
                    ok = is_dir is False and length == len(want) and data == want and \
                        nandimg(tool, "get", img, vol, path) == want
                if not ok:
                    print("volume %s: %s: not what was sent" % (vol, path))
                    failed += 1
                else:
                    passed += 1
        # Sizes the layout cannot hold are refused, naming the smallest one, which works.
        small = os.path.join(tmp, "small.img")
        r = subprocess.run([tool, "mkfs", small, "16"], capture_output=True)
        words = r.stderr.decode().split()
        least = int(words[words.index("must") + 2]) if "must" in words else 0
        ok = r.returncode != 0 and least > 16
        if ok:
            ok = subprocess.run([tool, "mkfs", small, str(least - 1)], capture_output=True).returncode != 0
            nandimg(tool, "mkfs", small, str(least))
            for vol in ("0", "1"):
                nandimg(tool, "put", small, vol, "/f", data=b"small" * 1000)
                ok = ok and nandimg(tool, "get", small, vol, "/f") == b"small" * 1000
        if ok:
            passed += 1
        else:
            print("mkfs: sizes below %d not refused, or that size does not work: %s" % (least, r.stderr))
            failed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--nandimg", help="check against this nandimg")
    ap.add_argument("image", nargs="?")
    ap.add_argument("vol", nargs="?", type=int, default=0)
    a = ap.parse_args()
    if a.nandimg:
        return check(a.nandimg)
    if not a.image:
        ap.print_help()
        return 2
    with open(a.image, "rb") as f:
        image = f.read()
    try:
        for path, (is_dir, length, _) in sorted(Volume(image, a.vol).tree().items()):
            print("%s %10d %s" % ("d" if is_dir else "-", length, path))
    except Damaged as e:
        print("damaged volume: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
