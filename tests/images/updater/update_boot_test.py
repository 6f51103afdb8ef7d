#!/usr/bin/env python3
"""The whole update on the simulated handset, in virtual time: a package made here (a kernel
file, a class archive, an applications archive made by zip, "veltra.zip" made by python's
zipfile with stored and deflated members), its md5sum digests patched into the digest table of a
copy of the updater, a card made by mkfs.vfat and mcopy, "Update Phone" -> YES by keys; then
read back with nandimg:

- "/jre/lib/ext/rt.vpk" has the digest of rt-crvl.vpk;
- `nandimg ls -R` of the volume lists the files and directories of each zip (`unzip -Z1`), and
  every file has the bytes `unzip -p` gives;
- "compat.db" is 36 bytes and starts with the hexadecimal digest of rt-crvl.vpk;
- `nandimg kernel` gives back jcrvl.kernel.cz;
- one changed byte in apps-crvl.zip: "Package Corrupt apps-crvl.zip", OK powers the handset off
  (status 66) and the flash image is unchanged (cmp);
- "Total Reset" with the boot-area files on the card (their digests patched in too): `nandimg
  layout` shows the board's partitions, `nandimg part sipl` holds each sector of
  "crvl_mdoc.rom" twice, "lodr" starts with the bytes of "lcrvl.elf.gz" (`gzip -t` passes on
  them), and the package is installed as by an update.

usage: update_boot_test.py SOURCE_DIR BUILD_DIR"""
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import updater_boot_test as ubt  # noqa: E402

SELECT = ubt.SELECT
POWER_OFF = ubt.POWER_OFF


def md5sum(path):
    return subprocess.check_output(["md5sum", path], text=True).split()[0]


def patch_digests(build, work, digests, table="updater_package_digests", image=None):
    """A copy of the updater whose digest table holds the digests (hexadecimal)."""
    if image is None:
        image = os.path.join(work, "ucrvl")
        shutil.copy(os.path.join(build, "bin", "ucrvl"), image)
    symbols = subprocess.check_output(["nm", image], text=True).splitlines()
    addr = int(next(line.split()[0] for line in symbols
                    if line.endswith(" " + table)), 16)
    for line in subprocess.check_output(["readelf", "-SW", image], text=True).splitlines():
        f = line.replace("[ ", "[").split()
        if len(f) > 5 and f[0].startswith("[") and f[0] != "[Nr]" and f[2] in ("PROGBITS",):
            start, off, size = int(f[3], 16), int(f[4], 16), int(f[5], 16)
            if start <= addr < start + size:
                with open(image, "r+b") as out:
                    out.seek(off + addr - start)
                    out.write(b"".join(bytes.fromhex(d) for d in digests))
                return image
    raise RuntimeError("no section holds " + table)


def make_package(work):
    rng = random.Random(175)
    pkg = os.path.join(work, "pkg")
    os.mkdir(pkg)
    # The kernel file: N, a directory of 4 N + 24 bytes, pages whose last byte is not zero.
    n = 300
    directory = struct.pack("<I", n) + bytes(rng.randrange(256) for _ in range(4 * n + 20))
    pages = bytes(rng.randrange(256) for _ in range(90000)) + b"\x01"
    with open(os.path.join(pkg, "jcrvl.kernel.cz"), "wb") as f:
        f.write(directory + pages)
    with open(os.path.join(pkg, "rt-crvl.vpk"), "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(200000)))
    tree = os.path.join(work, "tree")
    for rel, size in (("veltra/bundles/a/app.jar", 30000), ("veltra/bundles/a/empty.txt", 0),
                      ("veltra/bundles/b/icon.png", 700), ("veltra/readme.txt", 5000)):
        path = os.path.join(tree, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"text line\n" * (size // 10) if rel.endswith(".txt")
                    else bytes(rng.randrange(256) for _ in range(size)))
    os.makedirs(os.path.join(tree, "veltra", "emptydir"))
    subprocess.check_call(["zip", "-q", "-r", os.path.join(pkg, "apps-crvl.zip"), "veltra"],
                          cwd=tree)
    with zipfile.ZipFile(os.path.join(pkg, "veltra.zip"), "w") as z:
        z.writestr(zipfile.ZipInfo("system/"), b"")
        z.writestr("system/fonts/a.fnt", bytes(rng.randrange(256) for _ in range(4000)),
                   zipfile.ZIP_STORED)
        z.writestr("system/conf.txt", b"key=value\n" * 400, zipfile.ZIP_DEFLATED)
    return pkg


def card_files(pkg, gsm):
    return [("gsm.raw", gsm)] + [(name, os.path.join(pkg, name)) for name in
                                 ("jcrvl.kernel.cz", "rt-crvl.vpk", "apps-crvl.zip", "veltra.zip")]


def nandimg(build, *args):
    return subprocess.run([os.path.join(build, "bin", "nandimg")] + list(args),
                          capture_output=True)


def update(b):
    """Update Phone, YES."""
    if b.screen("Veltra OS Update") is None:
        return "no menu"
    b.key(SELECT)
    lines = b.screen("Are you sure?")
    if lines is None:
        return "no confirmation"
    # The choices NO and YES, NO preselected.
    b.key(ubt.DOWN)
    b.key(SELECT)
    return None


def zip_entries(path):
    names = subprocess.check_output(["unzip", "-Z1", path], text=True).split("\n")
    return [n for n in names if n]


def check_installed(build, work, nand, pkg):
    """The package in the flash image, read back by nandimg: None, or what differs."""
    out = tempfile.mkdtemp(prefix="got-", dir=work)
    r = nandimg(build, "get", nand, "0", "/jre/lib/ext/rt.vpk", os.path.join(out, "rt.vpk"))
    if r.returncode or md5sum(os.path.join(out, "rt.vpk")) != md5sum(
            os.path.join(pkg, "rt-crvl.vpk")):
        return "rt.vpk differs from rt-crvl.vpk: %s" % r.stderr
    listing = nandimg(build, "ls", "-R", nand, "0").stdout.decode().split("\n")
    have = {line.split()[2]: line.split()[0] for line in listing if len(line.split()) == 3}
    for z in ("apps-crvl.zip", "veltra.zip"):
        path = os.path.join(pkg, z)
        for name in zip_entries(path):
            flash = "/" + name.rstrip("/")
            kind = "d" if name.endswith("/") else "-"
            if have.get(flash) != kind:
                return "%s: %s not listed as %s by nandimg ls -R" % (z, flash, kind)
            if kind == "-":
                want = subprocess.check_output(["unzip", "-p", path, name])
                got = nandimg(build, "get", nand, "0", flash).stdout
                if got != want:
                    return "%s: %s has other bytes" % (z, flash)
    db = nandimg(build, "get", nand, "0", "compat.db").stdout
    if len(db) != 36 or not db.startswith(md5sum(os.path.join(pkg, "rt-crvl.vpk")).encode()):
        return "compat.db %r" % db
    kernel = os.path.join(out, "kernel")
    r = nandimg(build, "kernel", nand, kernel)
    if r.returncode or md5sum(kernel) != md5sum(os.path.join(pkg, "jcrvl.kernel.cz")):
        return "nandimg kernel differs from jcrvl.kernel.cz: %s" % r.stderr
    return None


def case_update(build, work, gsm, pkg, image):
    b = ubt.Boot(build, work, "update", card_files(pkg, gsm), image=image)
    try:
        failure = update(b)
        if failure:
            return failure
        if b.screen("update completed", 240) is None:
            return "no 'update completed'; the screen: %r" % ubt.handset_control.ask(b.sock,
                                                                                   "lcd text")
    finally:
        b.stop()
    return check_installed(build, work, b.nand, pkg)


def case_corrupt(build, work, gsm, pkg, image):
    bad = os.path.join(work, "bad-apps.zip")
    shutil.copy(os.path.join(pkg, "apps-crvl.zip"), bad)
    with open(bad, "r+b") as f:
        f.seek(100)
        byte = f.read(1)[0]
        f.seek(100)
        f.write(bytes([byte ^ 0x10]))
    files = [(n, bad if n == "apps-crvl.zip" else p) for n, p in card_files(pkg, gsm)]
    b = ubt.Boot(build, work, "corrupt", files, image=image)
    before = os.path.join(work, "nand-before.img")
    shutil.copy(b.nand, before)
    try:
        failure = update(b)
        if failure:
            return failure
        if b.screen("Package Corrupt", 120) is None:
            return "no 'Package Corrupt'; the screen: %r" % ubt.handset_control.ask(b.sock,
                                                                                 "lcd text")
        if "Error: Checksum comparison failed <apps-crvl.zip>" not in b.output():
            return "the log does not name apps-crvl.zip's digest"
        b.key(SELECT)
        rc = b.wait(60)
        if rc != POWER_OFF:
            return "ended with %r, not the power-off" % rc
    finally:
        b.stop()
    if subprocess.run(["cmp", "-s", before, b.nand]).returncode != 0:
        return "the flash image changed"
    return None


BOOT_FILES = ("crvl_mdoc.rom", "crvl_mdoc_64.rom", "lcrvl.elf.gz")


def make_boot_files(work):
    rng = random.Random(176)
    boot = os.path.join(work, "boot")
    os.mkdir(boot)
    for name, size in (("crvl_mdoc.rom", 40000), ("crvl_mdoc_64.rom", 41000)):
        with open(os.path.join(boot, name), "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(size)))
    with open(os.path.join(boot, "lcrvl.elf"), "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(60000)) + b"\0" * 100000)
    subprocess.check_call(["gzip", "-n", "-9", "lcrvl.elf"], cwd=boot)
    return boot


def total_reset(b):
    """Total Reset (the fourth entry with factory data), YES."""
    if b.screen("Veltra OS Update") is None:
        return "no menu"
    for _ in range(3):
        b.key(ubt.DOWN)
    b.key(SELECT)
    if b.screen("Are you sure?") is None:
        return "no confirmation"
    b.key(ubt.DOWN)
    b.key(SELECT)
    return None


def case_total_reset(build, work, gsm, pkg, image, boot):
    factory = os.path.join(work, "factory.dat")
    with open(factory, "w") as f:
        f.write("factory data\n")
    files = card_files(pkg, gsm) + [("factory.dat", factory)] + [
        (n, os.path.join(boot, n)) for n in BOOT_FILES]
    b = ubt.Boot(build, work, "total", files, image=image)
    try:
        failure = total_reset(b)
        if failure:
            return failure
        if b.screen("update completed", 240) is None:
            return "no 'update completed'; the screen: %r" % ubt.handset_control.ask(b.sock,
                                                                                   "lcd text")
    finally:
        b.stop()
    layout = nandimg(build, "layout", b.nand).stdout.decode()
    size = os.path.getsize(b.nand)
    want = ("binary sipl start 0x10000 size 0x60000 flags 0xb0\n"
            "volume 0 lodr start 0x70000 size 0x40000 spare 1 flags 0x0\n"
            "volume 1 kern start 0xc0000 size 0x590000 spare 1 flags 0x0\n"
            "volume 2 tffs start 0x660000 size %#x spare 0 flags 0x0\n" % (size - 0x660000))
    if not layout.startswith(want):
        return "nandimg layout: %r" % layout
    sipl = nandimg(build, "part", b.nand, "sipl").stdout
    spl = open(os.path.join(boot, "crvl_mdoc.rom"), "rb").read()
    for s in range(0, (len(spl) + 511) // 512):
        sector = spl[s * 512:(s + 1) * 512]
        if (sipl[2 * s * 512:2 * s * 512 + len(sector)] != sector or
                sipl[(2 * s + 1) * 512:(2 * s + 1) * 512 + len(sector)] != sector):
            return "sipl: sector %d of crvl_mdoc.rom is not there twice" % s
    loader = open(os.path.join(boot, "lcrvl.elf.gz"), "rb").read()
    lodr = nandimg(build, "part", b.nand, "lodr").stdout
    if lodr[:len(loader)] != loader:
        return "lodr does not start with lcrvl.elf.gz"
    if subprocess.run(["gzip", "-t"], input=lodr[:len(loader)]).returncode != 0:
        return "gzip -t refuses the loader image read from lodr"
    return check_installed(build, work, b.nand, pkg)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2
    ubt.ROOT, build = sys.argv[1], sys.argv[2]
    gsm = os.path.join(build, "images", "modem", "gsm.raw")
    work = tempfile.mkdtemp(prefix="update-boot-")
    failures = []
    try:
        pkg = make_package(work)
        digests = [md5sum(os.path.join(pkg, n)) for n in
                   ("jcrvl.kernel.cz", "rt-crvl.vpk", "apps-crvl.zip", "veltra.zip")]
        image = patch_digests(build, work, digests + [digests[3]])
        boot = make_boot_files(work)
        patch_digests(build, work, [md5sum(os.path.join(boot, n)) for n in BOOT_FILES],
                      "updater_boot_digests", image)
        for case in (case_update, case_corrupt, case_total_reset):
            failure = (case(build, work, gsm, pkg, image, boot) if case is case_total_reset
                       else case(build, work, gsm, pkg, image))
            print("%s: %s" % (case.__name__, failure or "passed"))
            if failure:
                failures.append(case.__name__)
                if ubt.LAST_LOG[0] and os.path.exists(ubt.LAST_LOG[0]):
                    print(open(ubt.LAST_LOG[0], errors="replace").read()[-4000:])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("update_boot_test:", "FAIL: " + ", ".join(failures) if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
