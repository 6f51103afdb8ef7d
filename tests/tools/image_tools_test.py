#!/usr/bin/env python3
"""The tools' failures on bad input: each case below must exit non-zero with a message that names
the cause, and the image tools leave the image byte for byte as it was. Files reach sdimg and
nandimg through a pipe whose writer delivers in pieces of 1, 100 and 65536 bytes, and come back
equal. The other tools (the archive, bank, modem-file, splash and scene tools, the Python tools
and ./handset) answer a directory, a missing file, a full device, a bad number or a dead peer
with one line on standard error and a non-zero status, never a traceback, an abort or an empty
output that claims success."""
import argparse
import os
import re
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

ap = argparse.ArgumentParser()
ap.add_argument("--sdimg", required=True)
ap.add_argument("--nandimg", required=True)
ap.add_argument("--blankimg", required=True)
ap.add_argument("--bin", required=True, help="the build's bin folder (vpk, mkbank, ...)")
ap.add_argument("--root", required=True, help="the source tree (the Python tools, ./handset)")
args = ap.parse_args()
os.environ["PATH"] += ":/usr/sbin:/sbin"
failures = []


def run(cmd, stdin=None, data=None, env=None, timeout=60):
    try:
        p = subprocess.run(cmd, stdin=stdin, input=data, capture_output=True, timeout=timeout,
                           env=env)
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

    # The other tools: one line on standard error naming the cause, a non-zero status, and no
    # output left behind that claims success.
    BIN, ROOT = args.bin, args.root
    HANDSET = os.path.join(ROOT, "handset")
    py = lambda tool, *rest: ["python3", os.path.join(ROOT, "tools", *tool.split("/"))] + list(rest)
    picture = os.path.join(work, "p.jpg")
    rc, _, err = run([os.path.join(BIN, "splashgen"), "picture", "16", "16", "1", picture])
    assert rc == 0, err
    figures = os.path.join(work, "figures.txt")
    open(figures, "w").write("a figure | prog/BM_A | prog/BM_B\n")
    bad_json = os.path.join(work, "prog.json")
    open(bad_json, "w").write("{not json")
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    dead_port = str(closed.getsockname()[1])
    closed.close()  # nothing listens there: a connection is refused
    out = os.path.join(work, "out")
    # A benchmark build with one program that fails, and a cmake that builds nothing.
    bench_dir, fake_bin = os.path.join(work, "bench"), os.path.join(work, "fakebin")
    os.makedirs(os.path.join(bench_dir, "bin"))
    os.makedirs(fake_bin)
    open(os.path.join(bench_dir, "build.ninja"), "w").close()
    scripts = {
        os.path.join(fake_bin, "cmake"): "#!/bin/sh\nexit 0\n",
        os.path.join(bench_dir, "bin", "bench_fine"):
            "#!/bin/sh\nfor a; do case $a in --benchmark_out=*) "
            "echo '{\"benchmarks\": []}' > \"${a#--benchmark_out=}\" ;; esac; done\n",
        os.path.join(bench_dir, "bin", "bench_broken"): "#!/bin/sh\nexit 3\n",
    }
    for path, text in scripts.items():
        open(path, "w").write(text)
        os.chmod(path, 0o755)
    bench_env = dict(os.environ, PATH=fake_bin + ":" + os.environ["PATH"],
                     HANDSET_BENCH_BUILD_DIR=bench_dir)
    control_env = dict(os.environ, HANDSET_CONTROL=os.path.join(work, "none.sock"))
    netns = run(["unshare", "-rn", "true"])[0] == 0
    still = lambda path, kind: (lambda: kind(os.lstat(path).st_mode) and
                                not os.path.exists(path + ".tmp"))
    tool_cases = [
        ("vpk list of a directory", [os.path.join(BIN, "vpk"), "list", adir],
         r"^vpk: .*adir: Is a directory$", {}),
        ("vpk extract from a directory", [os.path.join(BIN, "vpk"), "extract", adir, out],
         r"^vpk: .*adir: Is a directory$", {"absent": out}),
        ("mkbank from a directory", [os.path.join(BIN, "mkbank"), adir, out],
         r"^mkbank: .*adir: Is a directory$", {"absent": out}),
        ("modemfw zip of a directory", [os.path.join(BIN, "modemfw"), "zip", out, "m", adir],
         r"^modemfw: .*adir: Is a directory$", {"absent": out}),
        ("modemfw embed of a directory", [os.path.join(BIN, "modemfw"), "embed", out, "s", adir],
         r"^modemfw: .*adir: Is a directory$", {"absent": out}),
        ("splashgen decode to a full device",
         [os.path.join(BIN, "splashgen"), "decode", picture, "/dev/full"],
         r"^splashgen: writing /dev/full: No space left on device$", {}),
        ("splashgen decode of a directory", [os.path.join(BIN, "splashgen"), "decode", adir, out],
         r"^splashgen: .*adir: Is a directory$", {"absent": out}),
        ("aglscene path of a directory", [os.path.join(BIN, "aglscene"), "path", adir],
         r"^aglscene: .*adir: Is a directory$", {}),
        ("aglscene render of a directory",
         [os.path.join(BIN, "aglscene"), "render", adir, out], r"^aglscene: .*adir: Is a directory$",
         {"absent": out}),
        ("benchtable with a damaged report", py("benchtable", "--figures", figures, bad_json),
         r"^benchtable: cannot read .*prog\.json: ", {"no_output": True}),
        ("benchtable with missing figures", py("benchtable", "--figures", missing),
         r"^benchtable: .*missing\.img: No such file or directory$", {"no_output": True}),
        ("benchtable with a directory as figures", py("benchtable", "--figures", adir),
         r"^benchtable: .*adir: Is a directory$", {"no_output": True}),
        ("check-commands of a missing folder", py("check-commands", "/nonexistent"),
         r"^check-commands: /nonexistent: No such file or directory$", {}),
        ("jdwpc port not a number", py("jdwpc/jdwpc", "--port", "abc", "version"),
         r"^jdwpc: --port takes a number from 1 to 65535, not 'abc'$", {}),
        ("jdwpc port out of range", py("jdwpc/jdwpc", "--port", "99999", "version"),
         r"^jdwpc: --port takes a number from 1 to 65535, not '99999'$", {}),
        ("jdwpc timeout not a number", py("jdwpc/jdwpc", "--port", "1", "--timeout", "x", "version"),
         r"^jdwpc: --timeout takes seconds", {}),
        ("jdwpc connection refused", py("jdwpc/jdwpc", "--port", dead_port, "version"),
         r"^jdwpc: 127\.0\.0\.1:%s: Connection refused$" % dead_port, {}),
        ("autostation missing script", py("autostation/autostation", "--script", missing),
         r"^autostation: .*missing\.img: No such file or directory$", {}),
        ("autostation script a directory", py("autostation/autostation", "--script", adir),
         r"^autostation: .*adir: Is a directory$", {}),
        ("autostation timeout not a number",
         py("autostation/autostation", "--timeout", "abc", "--pty", "/dev/null", "lcd", "on"),
         r"^autostation: --timeout takes seconds .*'abc'$", {}),
        ("autostation detect not a number",
         py("autostation/autostation", "--detect", "soon", "--pty", "/dev/null", "lcd", "on"),
         r"^autostation: --detect takes seconds .*'soon'$", {}),
        ("autostation sleep not a number", py("autostation/autostation", "sleep", "x"),
         r"^autostation: sleep takes seconds", {}),
        ("autostation pty missing",
         py("autostation/autostation", "--detect", "0", "--pty", missing, "lcd", "on"),
         r"^autostation: .*missing\.img: No such file or directory$", {}),
        ("autostation pty not a terminal",
         py("autostation/autostation", "--detect", "0", "--pty", "/dev/null", "lcd", "on"),
         r"^autostation: /dev/null: .*", {}),
        ("webscreen port out of range", py("webscreen/webscreen", "--port", "99999"),
         r"^webscreen: --port takes a number from 0 to 65535, not '99999'$", {}),
        ("webscreen port not a number", py("webscreen/webscreen", "--port", "http"),
         r"^webscreen: --port takes a number from 0 to 65535, not 'http'$", {}),
        ("webscreen port file a fifo",
         py("webscreen/webscreen", "--port", "0", "--port-file", fifo),
         r"^webscreen: --port-file .*fifo is not a regular file$",
         {"after": still(fifo, stat.S_ISFIFO), "timeout": 15}),
        ("webscreen port file a directory",
         py("webscreen/webscreen", "--port", "0", "--port-file", adir),
         r"^webscreen: --port-file .*adir is not a regular file$",
         {"after": still(adir, stat.S_ISDIR), "timeout": 15}),
        ("handset bench with a failing program", [HANDSET, "bench"],
         r"^handset bench: 1 of 2 benchmark programs failed: bench_broken$",
         {"env": bench_env, "timeout": 120}),
    ]
    for wait in ("abc", "-1", "nan", "5s"):
        tool_cases.append(("HANDSET_CONTROL_WAIT=%s" % wait, [HANDSET, "control", "help"],
                           r"^handset: HANDSET_CONTROL_WAIT takes seconds .*'%s'$" % wait,
                           {"env": dict(control_env, HANDSET_CONTROL_WAIT=wait)}))
    if netns:
        tool_cases.append(("jdwpc unknown host", ["unshare", "-rn"] + py(
            "jdwpc/jdwpc", "--host", "nohost.invalid", "--port", "1", "version"),
            r"^jdwpc: nohost\.invalid: ", {}))
    else:
        print("skipped: jdwpc unknown host (no network namespace of our own)")
    for name, cmd, cause, extra in tool_cases:
        rc, stdout, err = run(cmd, env=extra.get("env"), timeout=extra.get("timeout", 60))
        problems = []
        if rc == 0 or rc == -1:
            problems.append("exit status %d" % rc)
        lines = err.strip().splitlines()
        if len(lines) != 1 or not re.search(cause, lines[0]):
            problems.append("standard error %r is not one line matching %r" % (err.strip(), cause))
        if extra.get("absent") and os.path.exists(extra["absent"]):
            problems.append("%s left behind" % extra["absent"])
            os.unlink(extra["absent"])
        if extra.get("no_output") and stdout:
            problems.append("printed %r" % stdout[:200])
        if extra.get("after") and not extra["after"]():
            problems.append("the port file was replaced")
        if problems:
            failures.append("%s: %s" % (name, "; ".join(problems)))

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
