#!/usr/bin/env python3
"""The updater image booted on the simulated handset in virtual time, on SD cards made by
mkfs.vfat and mcopy, its screen read through the control socket ("lcd text"):

- the build's modem image "gsm.raw" on the card (its digest is the one built in): the menu
  "Veltra OS Update" with three entries, and the modem's code memory holds the file (md5sum);
  "Restart" runs the launcher again, which finds no reboot marker and starts the system image;
- the same image zipped (python's zipfile) with "factory.dat" beside it: five entries;
- without external power: "AC power not detected", and OK powers the handset off (status 66);
- one changed byte of the image's code after md5stamp: the self-check's panic;
- a "gsm.raw" whose vector table has a word that is not a branch, and one of the right form but
  another digest: the log says why (both digests for the second, as md5sum computes them), and
  "Bad/missing gsm.raw" is shown.

usage: updater_boot_test.py SOURCE_DIR BUILD_DIR"""
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import handset_control  # noqa: E402

DOWN, SELECT = "0xE0B3", "0xE0B5"
POWER_OFF = 66
LAST_LOG = [None]  # the log of the boot a failing case ran last


def md5sum(path):
    return subprocess.check_output(["md5sum", path], text=True).split()[0]


class Boot:
    """One updater run on its own copies of the build's flash image and a fresh SD card."""

    def __init__(self, build, work, name, files, ac=True, image=None, extra=(), virtual=True):
        self.dir = os.path.join(work, name)
        os.mkdir(self.dir)
        self.nand = os.path.join(self.dir, "nand.img")
        shutil.copy(os.path.join(build, "images", "nand.img"), self.nand)
        self.sd = os.path.join(self.dir, "sd.img")
        subprocess.check_call([os.path.join(ROOT, "images", "default", "make-sd-image"), self.sd, "16"])
        for name_on_card, host_file in files:
            subprocess.check_call(["mcopy", "-i", self.sd + "@@1M", host_file, "::" + name_on_card])
        self.sock = os.path.join(self.dir, "control.sock")
        self.logpath = os.path.join(self.dir, "log")
        LAST_LOG[0] = self.logpath
        self.log = open(self.logpath, "wb")
        image = image or os.path.join(build, "bin", "ucrvl")
        # No time limit: in virtual time a waiting menu lets the clock race; the test ends the run.
        self.process = subprocess.Popen(
            [image, "--nand", self.nand, "--sd", self.sd, "--control", self.sock]
            + (["--time", "virtual"] if virtual else []) + (["--charger-start"] if ac else [])
            + list(extra),
            stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def output(self):
        with open(self.logpath, "rb") as f:
            return f.read().decode(errors="replace")

    def control(self, line):
        return handset_control.command(self.sock, line, wait=30) or ""

    def screen(self, text, seconds=60):
        """The console's lines once one of them holds text (None when it does not come)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.process.poll() is None:
            answer = handset_control.ask(self.sock, "lcd text")
            if answer and answer.startswith("ok"):
                lines = answer.split("\t")[1:]
                if any(text in line for line in lines):
                    return lines
            time.sleep(0.1)
        return None

    def log_has(self, text, seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in self.output():
                return True
            if self.process.poll() is not None:
                return text in self.output()
            time.sleep(0.1)
        return False

    def key(self, code):
        """A press and its release, then a pause for the dialog to take it (a second press
        before the release would only lengthen the first)."""
        answer = self.control("key %s 100" % code)
        end = time.monotonic() + 10
        while time.monotonic() < end and self.process.poll() is None:
            if (handset_control.ask(self.sock, "key status") or "").startswith("ok down 0 "):
                break
            time.sleep(0.05)
        time.sleep(0.3)
        return answer

    def wait(self, seconds=60):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.log.close()


def menu_entries(lines):
    """The entries under the title, as the dialog lists them."""
    at = next(i for i, line in enumerate(lines) if "Veltra OS Update" in line)
    return [line.strip() for line in lines[at + 1:] if line.strip()]


def firmware(path, words, size=4096):
    with open(path, "wb") as f:
        for w in words:
            f.write(w.to_bytes(4, "little"))
        f.write(b"a modem image made by the test".ljust(size - 4 * len(words), b"\0"))


def check_menu(b, expected, image_digest, image_size):
    lines = b.screen("Veltra OS Update")
    if lines is None:
        return "no menu: %r" % handset_control.ask(b.sock, "lcd text")
    if menu_entries(lines) != expected:
        return "menu %r, expected %r" % (menu_entries(lines), expected)
    got = b.control("modem code-md5 %d" % image_size)
    if got != "ok " + image_digest:
        return "modem code memory: %r, expected the image's digest %s" % (got, image_digest)
    return None


def case_menu_and_restart(build, work, gsm):
    b = Boot(build, work, "restart", [("gsm.raw", gsm)])
    try:
        failure = check_menu(b, ["Update Phone", "Factory Reset", "Restart"], md5sum(gsm),
                             os.path.getsize(gsm))
        if failure:
            return failure
        for k in (DOWN, DOWN, SELECT):
            if b.key(k) != "ok":
                return "key %s not taken" % k
        # The launcher starts again on the same memory: without the reboot marker the boot code
        # starts the system image, whose kernel says so with a second banner.
        end = time.monotonic() + 60
        while b.output().count("\nVeltra OS ") < 2 and time.monotonic() < end:
            time.sleep(0.1)
        if b.output().count("\nVeltra OS ") < 2:
            return "no restart after Restart"
        if "sim: boot code: jcrvl starts" not in b.output():
            return "the restart did not start the system image"
        if "reboot marker" in b.output():
            return "Restart left the reboot marker"
        return None
    finally:
        b.stop()


def case_zipped_with_factory_data(build, work, gsm):
    zipped = os.path.join(work, "gsm.zip")
    with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(gsm, "gsm.raw")
    factory = os.path.join(work, "factory.dat")
    with open(factory, "w") as f:
        f.write("factory data\n")
    b = Boot(build, work, "zipped", [("gsm.raw", zipped), ("factory.dat", factory)])
    try:
        return check_menu(b, ["Update Phone", "Factory Reset", "Restart", "Total Reset",
                              "Prepare for Mfg"], md5sum(gsm), os.path.getsize(gsm))
    finally:
        b.stop()


def case_no_ac(build, work, gsm):
    b = Boot(build, work, "noac", [("gsm.raw", gsm)], ac=False)
    try:
        lines = b.screen("AC power not detected")
        if lines is None or not any("ERROR" in line for line in lines):
            return "no ERROR box 'AC power not detected': %r" % lines
        b.key(SELECT)
        rc = b.wait()
        if rc != POWER_OFF:
            return "the launcher ended with %r, not the power-off status %d" % (rc, POWER_OFF)
        return None
    finally:
        b.stop()


def case_corrupt_code(build, work, gsm):
    image = os.path.join(work, "ucrvl")
    shutil.copy(os.path.join(build, "bin", "ucrvl"), image)
    # One byte of .text, in a routine that runs only from the menu, after md5stamp.
    addr = int(next(line.split()[0] for line in
                    subprocess.check_output(["nm", image], text=True).splitlines()
                    if line.endswith(" _Z13prepareForMfgv")), 16)
    sections = subprocess.check_output(["readelf", "-SW", image], text=True)
    text = next(line for line in sections.splitlines() if " .text " in line).split()
    at = text.index(".text")
    sec_addr, sec_off = int(text[at + 2], 16), int(text[at + 3], 16)
    offset = sec_off + addr - sec_addr + 1
    with open(image, "rb") as f:
        f.seek(offset)
        byte = f.read(1)[0]
    subprocess.run(["dd", "of=" + image, "bs=1", "seek=%d" % offset, "count=1", "conv=notrunc",
                    "status=none"], input=bytes([byte ^ 0x20]), check=True)
    b = Boot(build, work, "corrupt", [("gsm.raw", gsm)], image=image)
    try:
        if not b.log_has("MD5 Hashes failed - image corrupt"):
            return "no self-check panic in the log"
        if "Veltra OS Update" in (handset_control.ask(b.sock, "lcd text") or ""):
            return "the menu came up"
        return None
    finally:
        b.stop()


def case_bad_images(build, work, gsm):
    bad_vector = os.path.join(work, "badvector.raw")
    firmware(bad_vector, [0xEA000100 + i for i in range(5)] + [0xE1A00000, 0xEA000106, 0xEA000107])
    b = Boot(build, work, "badvector", [("gsm.raw", bad_vector)])
    try:
        lines = b.screen("Bad/missing gsm.raw")
        if lines is None:
            return "no 'Bad/missing gsm.raw' for a vector table with a word that is no branch"
        if "vector 5 is 0xe1a00000, not a forward branch" not in b.output():
            return "the log does not say why the vector table was rejected"
    finally:
        b.stop()
    other = os.path.join(work, "other.raw")
    firmware(other, [0xEA000100 + i for i in range(8)])
    b = Boot(build, work, "otherdigest", [("gsm.raw", other)])
    try:
        if b.screen("Bad/missing gsm.raw") is None:
            return "no 'Bad/missing gsm.raw' for an image of another digest"
        want = ("GSM FAILED VERIFICATION:\n Computed MD5 checksum: %s\n Required MD5 checksum: %s\n"
                % (md5sum(other), md5sum(gsm)))
        if want not in b.output().replace("\r\n", "\n"):
            return "the log does not give both digests:\n" + want
        return None
    finally:
        b.stop()


def main():
    global ROOT
    if len(sys.argv) != 3:
        print(__doc__)
        return 0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2
    ROOT, build = sys.argv[1], sys.argv[2]
    gsm = os.path.join(build, "images", "modem", "gsm.raw")
    work = tempfile.mkdtemp(prefix="updater-boot-")
    failures = []
    try:
        for case in (case_menu_and_restart, case_zipped_with_factory_data, case_no_ac,
                     case_corrupt_code, case_bad_images):
            failure = case(build, work, gsm)
            print("%s: %s" % (case.__name__, failure or "passed"))
            if failure:
                failures.append(case.__name__)
                if LAST_LOG[0] and os.path.exists(LAST_LOG[0]):
                    print(open(LAST_LOG[0], errors="replace").read()[-3000:])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("updater_boot_test:", "FAIL: " + ", ".join(failures) if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
