#!/usr/bin/env python3
"""The image tools' failures: each case below must exit non-zero with a message that names the
cause and leave the image byte for byte as it was. Files reach sdimg and nandimg through a pipe
whose writer delivers in pieces of 1, 100 and 65536 bytes, and come back equal."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ap = argparse.ArgumentParser()
ap.add_argument("--sdimg", required=True)
ap.add_argument("--nandimg", required=True)
ap.add_argument("--blankimg", required=True)
args = ap.parse_args()
os.environ["PATH"] += ":/usr/sbin:/sbin"
failures = []


def run(cmd, stdin=None, data=None):
    try:
        p = subprocess.run(cmd, stdin=stdin, input=data, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return -1, b"", "timed out"
    return p.returncode, p.stdout, p.stderr.decode(errors="replace")


def pipe_in(cmd, data, piece):
    """cmd with data on standard input, written in pieces of piece bytes with pauses between."""
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        for i in range(0, len(data), piece):
            p.stdin.write(data[i:i + piece])
            p.stdin.flush()
            if (i // piece) % max(1, 1000 // piece) == 0:
                time.sleep(0.001)
        p.stdin.close()
    except BrokenPipeError:
        pass  # the tool stopped reading: its status and the read-back tell
    out, err = p.stdout.read(), p.stderr.read()
    return p.wait(timeout=120), out, err.decode(errors="replace")


def check_fails(name, cmd, cause, image=None, stdin=None, absent=None):
    """Exit status non-zero, stderr matching cause, image unchanged, absent not made."""
    before = open(image, "rb").read() if image else None
    rc, _, err = run(cmd, stdin=stdin)
    problems = []
    if rc == 0:
        problems.append("exit status 0")
    if not re.search(cause, err):
        problems.append("message %r does not match %r" % (err.strip(), cause))
    if image and open(image, "rb").read() != before:
        problems.append("image changed")
    if absent and os.path.exists(absent):
        problems.append("%s left behind" % absent)
    if problems:
        failures.append("%s: %s" % (name, "; ".join(problems)))


work = tempfile.mkdtemp(prefix="image-tools-")
try:
    adir = os.path.join(work, "adir")
    os.mkdir(adir)
    open(os.path.join(adir, "inside"), "wb").write(b"x")
    missing = os.path.join(work, "missing.img")
    dir_fd = os.open(adir, os.O_RDONLY)
    root = os.geteuid() == 0

    # A card: one FAT volume without a partition table, with a file on it; a tiny one to fill.
    card = os.path.join(work, "card.img")
    tiny = os.path.join(work, "tiny.img")
    for path, kb in ((card, 8192), (tiny, 256)):
        subprocess.run(["mkfs.vfat", "-C", path, str(kb)], check=True, capture_output=True)
    rc, _, err = run([args.sdimg, "put", card, "/f"], data=b"file contents\n")
    assert rc == 0, err
    rc, _, err = run([args.sdimg, "mkdir", card, "/d"])
    assert rc == 0, err
    big = os.path.join(work, "big")
    open(big, "wb").write(os.urandom(600 * 1024))
    S = args.sdimg
    sd_cases = [
        ("sdimg put from a directory", [S, "put", card, "/x", adir], r"Is a directory", None),
        ("sdimg put from a directory on standard input", [S, "put", card, "/x"],
         r"reading standard input: Is a directory", dir_fd),
        ("sdimg put from a missing file", [S, "put", card, "/x", missing], r"No such file", None),
        ("sdimg get to a full device", [S, "get", card, "/f", "/dev/full"],
         r"writing /dev/full: No space left on device", None),
        ("sdimg get of a missing file", [S, "get", card, "/nothing", os.path.join(work, "out")],
         r"0x80720000 \(No such file or directory\)", None),
        ("sdimg put over a directory", [S, "put", card, "/d", big], r"Is a directory", None),
        ("sdimg put on the root", [S, "put", card, "/", big], r"Is a directory", None),
        ("sdimg rm of the root", [S, "rm", card, "/"], r"root directory", None),
        ("sdimg volume not a number", [S, "-p", "x", "ls", card], r"volume number.*'x'", None),
        ("sdimg volume with trailing text", [S, "-p", "0z", "ls", card], r"volume number", None),
        ("sdimg image is a directory", [S, "ls", adir], r"Is a directory", None),
        ("sdimg image missing", [S, "ls", missing], r"No such file or directory", None),
    ]
    for name, cmd, cause, stdin in sd_cases:
        check_fails(name, cmd, cause, image=card, stdin=stdin,
                    absent=os.path.join(work, "out"))
    check_fails("sdimg put on a full volume", [S, "put", tiny, "/big", big],
                r"No space left on device", image=tiny)

    # A flash image of the smallest size, with a file and a directory holding one.
    rc, help_text, _ = run([args.nandimg, "--help"])
    smallest = re.search(rb"\((\d+) to 1024", help_text).group(1).decode()
    nand = os.path.join(work, "nand.img")
    for cmd in (["mkfs", nand, smallest], ["mkdir", nand, "0", "/dir"]):
        rc, _, err = run([args.nandimg] + cmd)
        assert rc == 0, err
    rc, _, err = run([args.nandimg, "put", nand, "0", "/dir/f"], data=b"flash file\n")
    assert rc == 0, err
    rc, df, err = run([args.nandimg, "df", nand, "1"])
    assert rc == 0, err
    free = int(df.split()[1])
    toobig = os.path.join(work, "toobig")
    open(toobig, "wb").write(os.urandom(free + 1))
    N = args.nandimg
    nand_cases = [
        ("nandimg volume not a number", [N, "ls", nand, "x"], r"VOL must be 0 or 1, not 'x'", None),
        ("nandimg volume out of range", [N, "ls", nand, "2"], r"VOL must be 0 or 1", None),
        ("nandimg rm of the root", [N, "rm", nand, "0", "/"], r"root directory", None),
        ("nandimg rm -r of the root", [N, "rm", "-r", nand, "0", "//"], r"root directory", None),
        ("nandimg rm of a full directory", [N, "rm", nand, "0", "/dir"], r"not empty.*-r", None),
        ("nandimg image is a directory", [N, "ls", adir, "0"], r"Is a directory", None),
        ("nandimg image missing", [N, "ls", missing, "0"], r"No such file or directory", None),
        ("nandimg error text", [N, "get", nand, "0", "/nothing", os.path.join(work, "out")],
         r"0x80720000 \(No such file or directory\)", None),
        ("nandimg get to a full device", [N, "get", nand, "0", "/dir/f", "/dev/full"],
         r"No space left on device", None),
        ("nandimg put from a directory on standard input", [N, "put", nand, "0", "/x"],
         r"reading standard input: Is a directory", dir_fd),
        ("nandimg put on a full volume", [N, "put", nand, "1", "/big", toobig],
         r"No space left on device", None),
        ("nandimg mkfs size not a number", [N, "mkfs", nand, "abc"], r"SIZE_MB.*'abc'", None),
        ("nandimg mkfs size too large", [N, "mkfs", nand, "99999999999"], r"1024 MB", None),
        ("nandimg put -R from a missing directory", [N, "put", "-R", nand, "0", "/dir", missing],
         r"cannot read the directory .*No such file or directory", None),
        ("nandimg put -R onto a file", [N, "put", "-R", nand, "0", "/dir/f", adir],
         r"/dir/f: not a directory", None),
        ("nandimg get -R of a missing directory",
         [N, "get", "-R", nand, "0", "/nothing", os.path.join(work, "out")],
         r"0x80720000 \(No such file or directory\)", None),
        ("nandimg stamp to a full device", [N, "stamp", nand, "/dev/full"],
         r"No space left on device", None),
    ]
    if not root:
        locked = os.path.join(work, "locked.img")
        shutil.copy(nand, locked)
        os.chmod(locked, 0)
        nand_cases.append(("nandimg image not permitted", [N, "ls", locked, "0"],
                           r"Permission denied", None))
    for name, cmd, cause, stdin in nand_cases:
        check_fails(name, cmd, cause, image=nand, stdin=stdin, absent=os.path.join(work, "out"))
    rc, listing, _ = run([N, "ls", nand, "0", "/dir"])
    if b" f\n" not in listing:
        failures.append("nandimg: /dir/f gone after the failed steps: %r" % listing)
    # A failed put leaves no file behind in the listing.
    rc, listing, _ = run([N, "ls", nand, "1"])
    if b"big" in listing:
        failures.append("nandimg put on a full volume left /big")
    # rm -r still removes a directory with everything below it.
    rc, _, err = run([N, "rm", "-r", nand, "0", "/dir"])
    rc2, listing, _ = run([N, "ls", nand, "0"])
    if rc or b"dir" in listing:
        failures.append("nandimg rm -r /dir: %d %s %r" % (rc, err.strip(), listing))

    # A tree of host files into a volume and back (nested directories, an empty file, a file
    # that replaces its namesake), the volume's other files left alone; the format stamp names
    # the image's size, so two images alike have one stamp and another size another.
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "a", "b"))
    files = {"top": os.urandom(70000), "a/empty": b"", "a/b/deep": b"deep file\n"}
    for rel, data in files.items():
        open(os.path.join(tree, rel), "wb").write(data)
    run([N, "mkdir", nand, "0", "/a"])
    run([N, "put", nand, "0", "/a/empty"], data=b"an older one")
    run([N, "put", nand, "0", "/a/mine"], data=b"kept")
    rc, _, err = run([N, "put", "-R", nand, "0", "/", tree])
    back = os.path.join(work, "back")
    rc2, _, err2 = run([N, "get", "-R", nand, "0", "/a", back])
    got = {}
    for d, _, names in os.walk(back):
        for n in names:
            got[os.path.relpath(os.path.join(d, n), back)] = open(os.path.join(d, n), "rb").read()
    want = {"empty": b"", "b/deep": b"deep file\n", "mine": b"kept"}
    if rc or rc2 or got != want:
        failures.append("nandimg put -R and get -R: %d %s %d %s %r" % (
            rc, err.strip(), rc2, err2.strip(), sorted(got)))
    rc, top, _ = run([N, "get", nand, "0", "/top"])
    if rc or top != files["top"]:
        failures.append("nandimg put -R: /top read back %d bytes of %d" % (len(top), 70000))
    twin = os.path.join(work, "twin.img")
    bigger = os.path.join(work, "bigger.img")
    run([N, "mkfs", twin, smallest])
    run([N, "mkfs", bigger, str(int(smallest) + 1)])
    stamps = [run([N, "stamp", img])[1] for img in (nand, twin, bigger)]
    if not stamps[0].startswith(b"nand format ") or stamps[0] != stamps[1] or \
            stamps[0] == stamps[2]:
        failures.append("nandimg stamp: %r" % stamps)

    # blankimg refuses what is not a number or too large before it writes anything.
    out = os.path.join(work, "blank.img")
    B = args.blankimg
    for name, cmd, cause in [
        ("blankimg fill not a number", [B, out, "10", "abc"], r"FILL.*'abc'"),
        ("blankimg fill too large", [B, out, "10", "256"], r"FILL"),
        ("blankimg size too large", [B, out, "99999999999"], r"SIZE_KB.*4194304"),
        ("blankimg size with trailing text", [B, out, "10k"], r"SIZE_KB.*'10k'"),
        ("blankimg size zero", [B, out, "0"], r"SIZE_KB"),
        ("blankimg size negative", [B, out, "-5"], r"SIZE_KB"),
    ]:
        check_fails(name, cmd, cause, absent=out)
    check_fails("blankimg to a full device", [B, "/dev/full", "10"], r"No space left on device")
    rc, _, err = run([B, out, "0x10", "0x5a"])
    if rc or open(out, "rb").read() != b"\x5a" * 16384:
        failures.append("blankimg 0x10 0x5a: %d %s" % (rc, err.strip()))

    # Pipes that deliver in pieces: the stored file equals what was sent, both ways.
    for piece, size in ((1, 3000), (100, 50000), (65536, 300000)):
        data = os.urandom(size)
        for tool, put, get in (
            ("sdimg", [S, "put", card, "/piped"], [S, "get", card, "/piped"]),
            ("nandimg", [N, "put", nand, "0", "/piped"], [N, "get", nand, "0", "/piped"]),
        ):
            rc, _, err = pipe_in(put, data, piece)
            if rc:
                failures.append("%s put in pieces of %d: %s" % (tool, piece, err.strip()))
                continue
            p = subprocess.run(get, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            if p.returncode or p.stdout != data:
                failures.append("%s pieces of %d: read back %d of %d bytes, equal: %s" % (
                    tool, piece, len(p.stdout), size, p.stdout == data))
finally:
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print("FAIL " + f)
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
