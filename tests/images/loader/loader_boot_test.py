#!/usr/bin/env python3
"""The boot chain on the simulated handset, in virtual time: a power-on with the update request
(--update) starts the loader, which starts "ucrvl.image" from an SD card made by mkfs.vfat and
mcopy (the updater, with the test package's digests, compressed by `gzip -n`), signed by
openssl with a key made by `openssl genrsa 512` whose modulus is put into a copy of the loader;
that copy, stripped and compressed, lies only in the flash's loader volume (`nandimg loader`):

- the chain: the signature is accepted, the progress codes 0x2100, 0x2200 (one per segment),
  0x2300 come in order, the updater's menu appears, "Update Phone" installs the package, a key
  restarts the handset, the boot code finds the reboot marker, clears it and starts jcrvl, which
  pages its code from the installed kernel volume (the package's kernel file is the build's
  compressed region, erased from the flash the run starts with) to its charging screen and,
  after the power key, its idle screen, its check thread reporting its digests matching; the
  kernel volume holds the package's kernel file
  (`nandimg kernel`);
- refused packages: no ".sig", another key's signature, one flipped byte of the image or of the
  ".sig": the loader says so, nothing starts (no progress code), the handset restarts into the
  system image and the flash is unchanged (cmp);
- signed images that are not started as the updater: a raw image (copied to 0x10400000, the
  run halts), "1F 00" and an ELF file with 1000 program headers (the rejection dump), a gzip
  member with a reserved flag or method 7 and one cut short (refused, the handset restarts);
- no card: "SD card not found" after the 10 s wait, then the restart;
- no loader the boot code can start in the loader volume (erased, a gzip member cut short or
  with a wrong CRC-32, one holding no x86-64 executable): the run halts saying why, nothing
  starts;
- a power cut while the package is installed (in the kernel volume's pages and in the flash
  file system's files; the simulator's "flash cut-after PAGES"): no marker is left, and the next
  power-on with the update request installs the package whole.

usage: loader_boot_test.py SOURCE_DIR BUILD_DIR"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "updater"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import handset_control  # noqa: E402
import update_boot_test as upd  # noqa: E402
import updater_boot_test as ubt  # noqa: E402

LAST_LOG = [None]


def patch_symbol(image, symbol, data):
    """Writes data over the symbol's bytes in the image file (a section with file bytes)."""
    symbols = subprocess.check_output(["nm", image], text=True).splitlines()
    addr = int(next(line.split()[0] for line in symbols if line.endswith(" " + symbol)), 16)
    for line in subprocess.check_output(["readelf", "-SW", image], text=True).splitlines():
        f = line.replace("[ ", "[").split()
        if len(f) > 5 and f[0].startswith("[") and f[0] != "[Nr]" and f[2] == "PROGBITS":
            start, off, size = int(f[3], 16), int(f[4], 16), int(f[5], 16)
            if start <= addr < start + size:
                with open(image, "r+b") as out:
                    out.seek(off + addr - start)
                    out.write(data)
                return
    raise RuntimeError("no section holds " + symbol)


class Keys:
    def __init__(self, work):
        self.dir = os.path.join(work, "keys")
        os.mkdir(self.dir)
        for name in ("k", "other"):
            subprocess.check_call(["openssl", "genrsa", "-out", self.pem(name), "512"],
                                  stderr=subprocess.DEVNULL)

    def pem(self, name):
        return os.path.join(self.dir, name + ".pem")

    def modulus(self, name):
        out = subprocess.check_output(["openssl", "rsa", "-in", self.pem(name), "-modulus",
                                       "-noout"], text=True)
        return bytes.fromhex("00" + out.strip().split("=", 1)[1])

    def sign(self, image, name, out):
        """The ".sig": the image's MD5 and the PKCS#1 v1.5 signature of those 16 bytes."""
        digest = subprocess.check_output(["openssl", "dgst", "-md5", "-binary", image])
        block = subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", self.pem(name), "-pkeyopt",
                                "rsa_padding_mode:pkcs1"], input=digest, capture_output=True,
                               check=True).stdout
        with open(out, "wb") as f:
            f.write(digest + block)


def make_card(path, files):
    subprocess.check_call([os.path.join(ubt.ROOT, "images", "default", "make-sd-image"), path,
                           "16"])
    for name_on_card, host_file in files:
        subprocess.check_call(["mcopy", "-i", path + "@@1M", host_file, "::" + name_on_card])


class Chain:
    """One run from a power-on: the build's images beside a loader that holds the test's key."""

    def __init__(self, work, images, name, files, nand, update=True, sd=True, extra=()):
        self.dir = os.path.join(work, name)
        os.mkdir(self.dir)
        self.nand = nand
        self.sd = os.path.join(self.dir, "sd.img")
        make_card(self.sd, files)
        if callable(extra):
            extra = extra(self.sd)
        self.sock = os.path.join(self.dir, "control.sock")
        self.logpath = os.path.join(self.dir, "log")
        LAST_LOG[0] = self.logpath
        self.log = open(self.logpath, "wb")
        args = [os.path.join(images, "jcrvl"), "--nand", nand, "--time", "virtual", "--control",
                self.sock, "--charger-start"] + (["--sd", self.sd] if sd else []) + \
            (["--update"] if update else []) + list(extra)
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL,
                                        env=dict(os.environ, HANDSET_IMAGE_DIR=images))

    def output(self):
        with open(self.logpath, "rb") as f:
            return f.read().decode(errors="replace").replace("\r\n", "\n")

    def log_has(self, text, seconds=120):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in self.output():
                return True
            if self.process.poll() is not None:
                return text in self.output()
            time.sleep(0.1)
        return False

    def screen(self, text, seconds=120):
        return ubt.Boot.screen(self, text, seconds)

    def control(self, line):
        return handset_control.command(self.sock, line, wait=30) or ""

    def key(self, code):
        return ubt.Boot.key(self, code)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.log.close()


def in_order(text, parts):
    at = 0
    for p in parts:
        at = text.find(p, at)
        if at < 0:
            return p
        at += len(p)
    return None


def case_chain(t):
    b = Chain(t.work, t.images, "chain", t.card, t.nand_copy("chain"))
    try:
        failure = upd.update(b)
        if failure:
            return failure + "; log: " + b.output()[-2000:]
        missing = in_order(b.output(), ["sim: boot code: update request",
                                        "lcrvl starts from the loader volume",
                                        "PKCS #1 v1.5 encryption/decryption ok",
                                        "sim: boot code 0x2100", "sim: boot code 0x2200",
                                        "sim: boot code 0x2300"])
        if missing:
            return "the loader's start lacks %r" % missing
        if b.output().count("sim: boot code 0x2200") != t.segments:
            return "%d codes 0x2200 for %d segments" % (b.output().count("sim: boot code 0x2200"),
                                                       t.segments)
        if b.screen("update completed", 240) is None:
            return "no 'update completed': %r" % handset_control.ask(b.sock, "lcd text")
        b.key(ubt.SELECT)
        if not b.log_has("sim: boot code: jcrvl starts"):
            return "no start of the system image after the update"
        if in_order(b.output(), ["sim: boot code 0x2300", "reboot marker 0x5555555f at "
                                 "0x10800000", "sim: boot code: jcrvl starts"]):
            return "the restart did not find and clear the marker before jcrvl"
        if b.output().count("reboot marker") != 1:
            return "the marker was seen more than once"
        # The system image pages from the installed kernel volume: with the charger in it shows
        # the charging screen, and the power key takes it to its idle screen.
        if not b.log_has("charging screen: the power key starts the handset", 120):
            return "the system image did not come up to its charging screen"
        system = b.output()[b.output().find("sim: boot code: jcrvl starts"):]
        if " vmiPagingInit1:" not in system or "Paging Disabled" in system:
            return "the system image does not page from the installed kernel volume"
        b.control("key 0xE0AF 100")
        if not b.log_has("idle: screen shown", 180):
            return "the system image did not reach its idle screen"
        shot = os.path.join(t.work, "idle.png")
        answer = b.control("lcd screenshot " + shot)
        if not answer.startswith("ok") or not os.path.exists(shot):
            return "no screenshot of the idle screen: %r" % answer
        if subprocess.run(["pngcheck", "-q", shot], capture_output=True).returncode != 0:
            return "the screenshot is no PNG"
        if not b.log_has("MD5 hash verification ok", 60) or \
                "MD5 hash verification ok" not in b.output()[b.output().find(
                    "sim: boot code: jcrvl starts"):]:
            return "the system image's check thread did not report its digests matching"
        if "kernel corrupt" in b.output() or "SYSTEM MALFUNCTION" in b.output():
            return "the system image stopped: " + b.output()[-1500:]
    finally:
        b.stop()
    kernel = os.path.join(t.work, "chain-kernel")
    r = upd.nandimg(t.build, "kernel", b.nand, kernel)
    if r.returncode or upd.md5sum(kernel) != upd.md5sum(os.path.join(t.pkg, "jcrvl.kernel.cz")):
        return "the kernel volume does not hold the package's kernel file: %s" % r.stderr
    return None


def case_refused(t):
    bad = os.path.join(t.work, "bad")
    os.mkdir(bad)
    flipped = os.path.join(bad, "flipped.image")
    shutil.copy(t.image, flipped)
    with open(flipped, "r+b") as f:
        f.seek(5000)
        byte = f.read(1)[0]
        f.seek(5000)
        f.write(bytes([byte ^ 1]))
    other = os.path.join(bad, "other.sig")
    t.keys.sign(t.image, "other", other)
    sig_flipped = os.path.join(bad, "flipped.sig")
    shutil.copy(t.sig, sig_flipped)
    with open(sig_flipped, "r+b") as f:
        f.seek(40)
        byte = f.read(1)[0]
        f.seek(40)
        f.write(bytes([byte ^ 0x80]))
    rest = [c for c in t.card if c[0] not in ("ucrvl.image", "ucrvl.sig")]
    cases = [
        ("no .sig", [("ucrvl.image", t.image)], "no valid signature file"),
        ("another key", [("ucrvl.image", t.image), ("ucrvl.sig", other)],
         "PKCS#1 v1.5 decryption failed!"),
        ("a flipped image byte", [("ucrvl.image", flipped), ("ucrvl.sig", t.sig)],
         "Error: Checksum comparison failed <ucrvl.image>"),
        ("a flipped .sig byte", [("ucrvl.image", t.image), ("ucrvl.sig", sig_flipped)],
         "PKCS#1 v1.5 decryption failed!"),
    ]
    for i, (name, files, why) in enumerate(cases):
        nand = t.nand_copy("refused%d" % i)
        b = Chain(t.work, t.images, "refused%d" % i, files + rest, nand)
        try:
            if not b.log_has("sim: boot code: jcrvl starts"):
                return "%s: no restart into the system image" % name
            out = b.output()
            if why not in out or "boot: ucrvl.image refused" not in out:
                return "%s: the log does not say %r and 'refused'" % (name, why)
            if "sim: boot code 0x2" in out:
                return "%s: the image was started" % name
        finally:
            b.stop()
        if subprocess.run(["cmp", "-s", t.nand_orig, nand]).returncode != 0:
            return "%s: the flash image changed" % name
    return None


def case_images(t):
    """Signed images the loader must not start as the updater: each gives its reason."""
    d = os.path.join(t.work, "images-made")
    os.mkdir(d)

    def made(name, data):
        path = os.path.join(d, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    with open(t.updater, "rb") as f:
        elf = bytearray(f.read())
    many = bytearray(elf)
    many[56:58] = (1000).to_bytes(2, "little")
    with open(t.image, "rb") as f:
        gz = f.read()
    reserved = bytearray(gz)
    reserved[3] |= 0x20
    method7 = bytearray(gz)
    method7[2] = 7
    gz_many = subprocess.run(["gzip", "-n", "-c"], input=bytes(many), capture_output=True,
                             check=True).stdout
    cases = [
        # name, bytes, what the log says, whether the run halts (else the handset restarts)
        ("raw", b"\x00\x00\xa0\xe1" + bytes(range(256)) * 40,
         ["sim: boot code 0x2100", "sim: boot code 0x2400", "sim: boot code 0x2500",
          "raw ARM image not executable on host"], True),
        ("1F 00", b"\x1f\x00" + bytes(5000), ["boot: unknown image start"], True),
        ("phnum 1000", gz_many, ["boot: ELF program headers do not fit"], True),
        ("reserved flag", bytes(reserved), ["Unsupported gzip header options"], False),
        ("method 7", bytes(method7), ["Unsupported gzip compression type"], False),
        ("cut short", gz[:len(gz) // 2], ["gzip stream cut short"], False),
    ]
    rest = [c for c in t.card if c[0] not in ("ucrvl.image", "ucrvl.sig")]
    for i, (name, data, says, halts) in enumerate(cases):
        image = made("image%d" % i, data)
        sig = os.path.join(d, "image%d.sig" % i)
        t.keys.sign(image, "k", sig)
        b = Chain(t.work, t.images, "image%d" % i, [("ucrvl.image", image), ("ucrvl.sig", sig)] +
                  rest, t.nand_copy("image%d" % i))
        try:
            last = says[-1]
            if not b.log_has(last):
                return "%s: the log lacks %r" % (name, last)
            missing = in_order(b.output(), ["PKCS #1 v1.5 encryption/decryption ok"] + says)
            if missing:
                return "%s: the log lacks %r in order" % (name, missing)
            if name == "raw":
                if b.process.wait(60) != 0:
                    return "raw: the run did not halt"
            elif halts:
                # The dump of the first 256 bytes, 16 to a line.
                if not b.log_has("\n000000f0:", 60):
                    return "%s: no rejection dump" % name
                out = b.output()
                dump = out[out.find("ERROR: not a valid bootfile"):]
                loaded = many if name == "phnum 1000" else data  # after the inflate
                first = " ".join("%02x" % c for c in loaded[:4])
                if "ERROR: not a valid bootfile" not in out or \
                        not dump.split("\n")[1].startswith("00000000: " + first):
                    return "%s: the dump does not show the image's bytes: %r" % (
                        name, dump[:200])
            elif not b.log_has("sim: boot code: jcrvl starts"):
                return "%s: no restart after the refusal" % name
            if name != "raw" and "sim: boot code 0x2" in b.output():
                return "%s: the image was started" % name
        finally:
            b.stop()
    return None


def first_sector(sd, name):
    """The card's sector that holds the first byte of the file in the FAT volume at 1 MB."""
    with open(sd, "rb") as f:
        f.seek(1 << 20)
        boot = f.read(512)
    bps, spc, reserved, fats, roots = struct.unpack_from("<HBHBH", boot, 11)
    fat_sectors = struct.unpack_from("<H", boot, 22)[0] or struct.unpack_from("<I", boot, 36)[0]
    shown = subprocess.check_output(["mshowfat", "-i", sd + "@@1M", "::" + name], text=True)
    cluster = int(shown.split("<", 1)[1].split("-")[0].split(">")[0])
    data = reserved + fats * fat_sectors + (roots * 32 + bps - 1) // bps
    return (1 << 20) // 512 + (data + (cluster - 2) * spc) * bps // 512


def case_read_retry(t):
    """Reads of the package's first cluster fail from the power-on (the card model's fault,
    armed before the loader reads): the driver tries each read three times, the loader reads
    the cluster again a bounded number of times; a few failures are passed, endless ones end in
    a restart into the system image with nothing started."""
    cases = [
        # name, failing reads, the loader's failed tries, whether the updater starts
        ("two failed tries", 6, 2, True),
        ("every try fails", 1000, 8, False),
    ]
    for i, (name, reads, tries, starts) in enumerate(cases):
        b = Chain(t.work, t.images, "retry%d" % i, t.card, t.nand_copy("retry%d" % i),
                  extra=lambda sd, reads=reads: [
                      "--sd-fail-reads", "%d:%d" % (first_sector(sd, "ucrvl.image"), reads)])
        try:
            last = "sim: boot code 0x2300" if starts else "sim: boot code: jcrvl starts"
            if not b.log_has(last):
                return "%s: the log lacks %r: %r" % (name, last, b.output()[-1500:])
            out = b.output()
            failed = out.count("boot: reading the first cluster failed")
            if failed != tries:
                return "%s: %d failed tries, not %d" % (name, failed, tries)
            if ("try %d of 8" % tries) not in out:
                return "%s: the tries are not counted" % name
            if starts:
                if in_order(out, ["boot: reading the first cluster failed", "try 2 of 8",
                                  "sim: boot code 0x2100"]):
                    return "%s: the updater did not start after the failed reads" % name
            else:
                if in_order(out, ["try 8 of 8", "the package cannot be read", "restarting",
                                  "sim: boot code: jcrvl starts"]):
                    return "%s: no restart after the last try" % name
                if "sim: boot code 0x2" in out:
                    return "%s: something was started" % name
        finally:
            b.stop()
    return None


def case_no_card(t):
    b = Chain(t.work, t.images, "nocard", [], t.nand_copy("nocard"), sd=False)
    try:
        if not b.log_has("sim: boot code: jcrvl starts"):
            return "no restart without the card"
        if in_order(b.output(), ["lcrvl starts", "SD card not found", "restarting",
                                 "sim: boot code: jcrvl starts"]):
            return "no 'SD card not found' before the restart"
        if "sim: boot code 0x2" in b.output():
            return "something was started"
    finally:
        b.stop()
    return None


def case_no_loader(t):
    """A loader volume without a loader the boot code can start: the run halts saying why."""
    d = os.path.join(t.work, "no-loader")
    os.mkdir(d)
    with open(t.loader, "rb") as f:
        gz = f.read()
    crc = bytearray(gz)
    crc[-8] ^= 1
    cases = [
        ("erased", b"", "no gzip member"),
        ("cut short", gz[:len(gz) // 2], "the gzip member is cut short"),
        ("CRC-32 flipped", bytes(crc), "the gzip member is damaged"),
        ("no executable", subprocess.run(["gzip", "-n", "-c"], input=b"\x00\x00\xa0\xe1" * 64,
                                         capture_output=True, check=True).stdout,
         "not an x86-64 image"),
    ]
    for i, (name, data, why) in enumerate(cases):
        volume = os.path.join(d, "lodr%d" % i)
        with open(volume, "wb") as f:
            f.write(data)
        nand = t.nand_copy("no-loader%d" % i)
        r = upd.nandimg(t.build, "loader", nand, volume)
        if r.returncode:
            return "%s: nandimg loader: %s" % (name, r.stderr)
        b = Chain(t.work, t.images, "no-loader%d" % i, t.card, nand)
        try:
            rc = b.process.wait(60)
            out = b.output()
            if "sim: boot code: no loader in the loader volume: " + why not in out:
                return "%s: the boot code does not say %r: %r" % (name, why, out[-300:])
            if rc != 0 or "lcrvl starts" in out or "Veltra OS" in out:
                return "%s: something started (status %d)" % (name, rc)
        finally:
            b.stop()
    return None


def case_cut(t):
    # The power goes after so many more flash pages: inside the kernel volume's pages, and
    # inside the flash file system's files.
    for pages in (3000, 12500):
        failure = cut_once(t, pages)
        if failure:
            return "cut after %d pages: %s" % (pages, failure)
    return None


def cut_once(t, pages):
    nand = t.nand_copy("cut%d" % pages)
    b = Chain(t.work, t.images, "cut%d" % pages, t.card, nand)
    try:
        if b.screen("Veltra OS Update") is None:
            return "no menu"
        if b.control("flash cut-after %d" % pages) != "ok":
            return "the cut was not taken"
        failure = upd.update(b)
        if failure:
            return failure
        rc = b.process.wait(240)
        if rc != ubt.POWER_OFF or "power cut at a flash write" not in b.output():
            return "the run did not end at the cut (status %r)" % rc
        if "reboot marker" in b.output():
            return "a marker after the cut"
    finally:
        b.stop()
    b = Chain(t.work, t.images, "after-cut%d" % pages, t.card, nand)
    try:
        failure = upd.update(b)
        if failure:
            return "after the cut: " + failure
        if b.screen("update completed", 240) is None:
            return "after the cut: no 'update completed': %r" % handset_control.ask(b.sock,
                                                                                   "lcd text")
    finally:
        b.stop()
    got = os.path.join(t.work, "cut%d-rt.vpk" % pages)
    r = upd.nandimg(t.build, "get", nand, "0", "/jre/lib/ext/rt.vpk", got)
    if r.returncode or upd.md5sum(got) != upd.md5sum(os.path.join(t.pkg, "rt-crvl.vpk")):
        return "after the cut: rt.vpk differs: %s" % r.stderr
    kernel = os.path.join(t.work, "cut%d-kernel" % pages)
    r = upd.nandimg(t.build, "kernel", nand, kernel)
    if r.returncode or upd.md5sum(kernel) != upd.md5sum(os.path.join(t.pkg, "jcrvl.kernel.cz")):
        return "after the cut: the kernel volume differs"
    return None


class Setup:
    def __init__(self, build, work):
        self.build, self.work = build, work
        self.keys = Keys(work)
        self.images = os.path.join(work, "images")
        os.mkdir(self.images)
        # The loader holds the test's key and lies only in the flash's loader volume, stripped,
        # stamped and compressed as the build puts it there: the boot code starts it from
        # nowhere else.
        loader = os.path.join(work, "lcrvl.elf")
        shutil.copy(os.path.join(build, "bin", "lcrvl"), loader)
        patch_symbol(loader, "loaderKeyModulus", self.keys.modulus("k"))
        subprocess.check_call(["strip", loader])
        subprocess.check_call([os.path.join(build, "bin", "md5stamp"), loader])
        subprocess.check_call(["gzip", "-9n", loader])
        self.loader = loader + ".gz"
        os.symlink(os.path.join(build, "bin", "jcrvl"), os.path.join(self.images, "jcrvl"))
        self.pkg = upd.make_package(work)
        # The package's kernel file is the build's own: the system image's compressed region
        # as czpack put it into the default flash image, behind an empty directory. The flash
        # copies the runs start from have that region erased, so the system image can only
        # page from what the update installed.
        with open(os.path.join(build, "images", "nand.img"), "rb") as f:
            f.seek(0xC0000)
            region = f.read(0x588000).rstrip(b"\xff").rstrip(b"\0")
        if region[:4] != b"CZPK":
            raise RuntimeError("no compressed region in the default flash image")
        self.region = len(region)
        with open(os.path.join(self.pkg, "jcrvl.kernel.cz"), "wb") as f:
            f.write(bytes(24) + region)
        # The class archive and the platform's files are the default flash image's ("/jre").
        tree = os.path.join(work, "jre-tree")
        os.mkdir(tree)
        default = os.path.join(build, "images", "nand.img")
        subprocess.check_call([os.path.join(build, "bin", "nandimg"), "get", "-R", default, "0",
                               "/jre", os.path.join(tree, "jre")])
        rt = os.path.join(tree, "jre", "lib", "ext", "rt.vpk")
        shutil.move(rt, os.path.join(self.pkg, "rt-crvl.vpk"))
        os.remove(os.path.join(self.pkg, "veltra.zip"))
        subprocess.check_call(["zip", "-q", "-r", os.path.join(self.pkg, "veltra.zip"), "jre"],
                              cwd=tree)
        digests = [upd.md5sum(os.path.join(self.pkg, n)) for n in
                   ("jcrvl.kernel.cz", "rt-crvl.vpk", "apps-crvl.zip", "veltra.zip")]
        updater = self.updater = upd.patch_digests(build, work, digests + [digests[3]])
        self.image = os.path.join(work, "ucrvl.image")
        with open(self.image, "wb") as f:
            subprocess.check_call(["gzip", "-n", "-c", updater], stdout=f)
        self.segments = sum(1 for line in subprocess.check_output(
            ["readelf", "-lW", updater], text=True).splitlines()
            if line.split()[:1] == ["LOAD"] and int(line.split()[4], 16) > 0)
        self.sig = os.path.join(work, "ucrvl.sig")
        self.keys.sign(self.image, "k", self.sig)
        gsm = os.path.join(build, "images", "modem", "gsm.raw")
        self.card = [("ucrvl.image", self.image), ("ucrvl.sig", self.sig)] + \
            upd.card_files(self.pkg, gsm)
        self.nand_orig = os.path.join(work, "nand-erased.img")
        shutil.copy(os.path.join(build, "images", "nand.img"), self.nand_orig)
        with open(self.nand_orig, "r+b") as f:
            f.seek(0xC0000)
            f.write(b"\xff" * ((self.region + 0xFFF) & ~0xFFF))
        r = upd.nandimg(build, "loader", self.nand_orig, self.loader)
        if r.returncode:
            raise RuntimeError("nandimg loader: %s" % r.stderr)

    def nand_copy(self, name):
        path = os.path.join(self.work, name + "-nand.img")
        shutil.copy(self.nand_orig, path)
        return path


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2
    ubt.ROOT, build = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="loader-boot-")
    failures = []
    try:
        t = Setup(build, work)
        only = os.environ.get("LOADER_BOOT_CASES")
        for case in (case_chain, case_refused, case_images, case_read_retry, case_no_card,
                     case_no_loader, case_cut):
            if only and case.__name__ not in only.split(","):
                continue
            failure = case(t)
            print("%s: %s" % (case.__name__, failure or "passed"), flush=True)
            if failure:
                failures.append(case.__name__)
                if LAST_LOG[0] and os.path.exists(LAST_LOG[0]):
                    print(open(LAST_LOG[0], errors="replace").read()[-3000:])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("loader_boot_test:", "FAIL: " + ", ".join(failures) if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
