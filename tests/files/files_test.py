#!/usr/bin/env python3
"""java.io's files over the card, flash and RAM volumes, against independent software.

FileOps runs under jrun below /sd (a FAT image made by mkfs.fat), /ffs1 (a flash image made by
nandimg) and /ramfs, and under java below a host directory: the four outputs must be the same
text. mtools then lists and copies out what the program left on the card, byte for byte as
java wrote it on the host, and fsck.fat -n must find the image clean; nandimg copies the flash
volume's files out. FileEdges checks the edges on its own, reading files that mcopy put on the
card first, and leaves attributes and times that mattrib and mdir must show.
"""
import argparse
import os
import subprocess
import sys
import tempfile

ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": " + detail))
    if not ok:
        failures.append(what)


def run(cmd, data=None, check_rc=True):
    r = subprocess.run(cmd, input=data, capture_output=True, env=ENV, timeout=540)
    if check_rc and r.returncode != 0:
        raise RuntimeError("%s: status %d\n%s%s" % (" ".join(cmd), r.returncode,
                                                  r.stdout.decode(errors="replace"),
                                                  r.stderr.decode(errors="replace")))
    return r


def host_tree(top):
    """Relative paths below top: directories with a trailing "/", files with their bytes."""
    out = {}
    for d, dirs, files in os.walk(top):
        rel = os.path.relpath(d, top)
        for n in dirs:
            out[os.path.normpath(os.path.join(rel, n)) + "/"] = None
        for n in files:
            with open(os.path.join(d, n), "rb") as f:
                out[os.path.normpath(os.path.join(rel, n))] = f.read()
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jrun", required=True)
    ap.add_argument("--nandimg", required=True)
    ap.add_argument("--classes", required=True)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        sd = os.path.join(tmp, "sd.img")
        nand = os.path.join(tmp, "nand.img")
        run(["mkfs.fat", "-C", sd, "32768"])
        run(["mcopy", "-i", sd, "-", "::/FROMHOST.TXT"], data=b"written by mtools\n")
        run(["mmd", "-i", sd, "::/from the host"])
        run(["mcopy", "-i", sd, "-", "::/from the host/a long name.txt"], data=b"nested\n")
        run([a.nandimg, "mkfs", nand])
        host = os.path.join(tmp, "host")
        os.mkdir(host)
        jrun = [a.jrun, "--sd", sd, "--nand", nand, "-cp", a.classes]

        want = run(["java", "-Xint", "-cp", a.classes, "FileOps", host]).stdout.decode()
        check("java printed the whole run", want.count("\n") > 20, want)
        for root in ["/sd", "/ffs1", "/ramfs"]:
            got = run(jrun + ["FileOps", root], check_rc=False)
            text = got.stdout.decode(errors="replace")
            check("FileOps on %s as java on a host directory" % root,
                  got.returncode == 0 and text == want,
                  "status %d\n--- jrun\n%s%s--- java\n%s" % (got.returncode, text,
                                                              got.stderr.decode(errors="replace"),
                                                              want))

        # What mtools finds on the card is what java left in the host directory.
        tree = host_tree(os.path.join(host, "work"))
        listed = run(["mdir", "-i", sd, "-/", "-b", "::/work"]).stdout.decode().splitlines()
        names = sorted(l[len("::/work/"):] for l in listed if l.startswith("::/work/"))
        check("mdir lists the names java made", names == sorted(tree),
              "mdir %s\nhost %s" % (names, sorted(tree)))
        for rel, data in sorted(tree.items()):
            if data is None:
                continue
            got = run(["mcopy", "-i", sd, "::/work/" + rel, "-"], check_rc=False).stdout
            check("mcopy copies out %s as java wrote it" % rel, got == data,
                  "%d bytes, want %d" % (len(got), len(data)))
            flash = run([a.nandimg, "get", nand, "1", "/work/" + rel], check_rc=False).stdout
            check("nandimg copies out %s as java wrote it" % rel, flash == data,
                  "%d bytes, want %d" % (len(flash), len(data)))
        r = run(["fsck.fat", "-n", sd], check_rc=False)
        check("fsck.fat -n finds the card clean after FileOps", r.returncode == 0,
              r.stdout.decode() + r.stderr.decode())

        # The standard descriptors: the same output and error under both.
        host_std = run(["java", "-Xint", "-cp", a.classes, "StandardStreams"], data=b"")
        ours = run(jrun + ["StandardStreams"], data=b"", check_rc=False)
        check("StandardStreams as java", ours.returncode == 0 and ours.stdout == host_std.stdout
              and host_std.stdout.endswith(b"done\n"),
              "--- jrun\n%s--- java\n%s" % (ours.stdout.decode(errors="replace"),
                                             host_std.stdout.decode(errors="replace")))
        check("StandardStreams writes FileDescriptor.err to the error stream",
              host_std.stderr == b"to the error stream\n" and b"to the error stream\n" in ours.stderr
              and b"error stream" not in ours.stdout, repr(ours.stderr[-300:]))

        edges = run(jrun + ["FileEdges"], check_rc=False)
        text = edges.stdout.decode(errors="replace")
        last = text.strip().splitlines()[-1:] or [""]
        check("FileEdges", edges.returncode == 0 and last[0].endswith(" checks passed, 0 failed"),
              text + edges.stderr.decode(errors="replace"))
        attr = run(["mattrib", "-i", sd, "::/attr.txt"]).stdout.decode()
        flags = attr.split("::")[0]
        check("mattrib shows read-only and hidden", "R" in flags and "H" in flags, attr)
        plain = run(["mattrib", "-i", sd, "::/105.bin"]).stdout.decode()
        check("mattrib shows a plain file plain", "R" not in plain.split("::")[0]
              and "H" not in plain.split("::")[0], plain)
        stamp = run(["mdir", "-i", sd, "::/stamp.txt"]).stdout.decode()
        # 1300000000 s: 2011-03-13 07:06:40 UTC.
        check("mdir shows the time java set", "2011-03-13   7:06" in stamp, stamp)
        got = run(["mcopy", "-i", sd, "::/rdir/r2.txt", "-"]).stdout
        check("mcopy reads the renamed file", got == b"renamed", repr(got))
        r = run(["fsck.fat", "-n", sd], check_rc=False)
        check("fsck.fat -n finds the card clean after FileEdges", r.returncode == 0,
              r.stdout.decode() + r.stderr.decode())
    print("files_test: %d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
