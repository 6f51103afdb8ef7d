#!/usr/bin/env python3
"""The booted system image with the build's dummy modem firmware, raw (the default flash image)
and zipped: the modem reaches state 6 and takes its audio profiles; the AT-command console,
which the start-up runs, answers ATE0 and AT+CREG? on the pty of the USB ACM port that the
control socket hands out, through the handset's own console and port code. The image restarts
each time the class library's Init.main returns; this test's flash image carries a class library
whose Init.main stays twenty seconds, so that a boot lasts long enough for the conversation. The
pty stays across the restarts: after one, the next boot's console answers on it. A start with
the USB cable in waits at the charging screen, whose power key this test presses."""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import handset_control  # noqa: E402

ROOT, BUILD, HELD_VPK = sys.argv[1], sys.argv[2], sys.argv[3]


def ask(sock_path, line):
    """One control-socket command; None while no boot listens (between two boots)."""
    return handset_control.ask(sock_path, line)


def until(sock, line, good, attempts, step=0.1):
    """The first answer to line for which good holds, asked again and again; None if none."""
    return poll(lambda: (lambda a: a if a and good(a) else None)(ask(sock, line)), attempts, step)


def poll(what, attempts, step=0.1):
    for _ in range(attempts):
        v = what()
        if v:
            return v
        time.sleep(step)
    return None


class Pty:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        self.seen = b""

    def wait_for(self, text, since, seconds):
        """Reads until text turns up after position since; False when it does not in time."""
        for _ in range(int(seconds * 20)):
            if self.seen.find(text, since) >= 0:
                return True
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    self.seen += os.read(self.fd, 4096)
                except OSError:
                    return False
        return self.seen.find(text, since) >= 0

    def type(self, text):
        """False when the pty is gone (its host end was closed)."""
        try:
            os.write(self.fd, text)
            return True
        except OSError:
            return False


def banners(logpath):
    """The boots so far: each begins with the banner."""
    with open(logpath, "rb") as f:
        return f.read().count(b"\nVeltra OS ")


def conversation(pty):
    """ATE0, then AT+CREG? in the same boot: the second answer comes without an echo."""
    for _ in range(20):
        at = len(pty.seen)
        if not pty.type(b"ATE0\r"):
            return False
        if not pty.wait_for(b"OK\r\n", at, 3):
            continue
        at = len(pty.seen)
        if not pty.type(b"AT+CREG?\r"):
            return False
        if not pty.wait_for(b"\r\n+CREG: 0,1\r\n\r\nOK\r\n", at, 3):
            continue
        reply = pty.seen[at:]
        if b"AT+CREG?" in reply:  # echo back on: a restart came between the two commands
            continue
        return True
    return False


def answered(pty):
    """ATE0 answered OK: the console of whichever boot is running talks on the pty."""
    for _ in range(20):
        at = len(pty.seen)
        if not pty.type(b"ATE0\r"):
            return False
        if pty.wait_for(b"OK\r\n", at, 3):
            return True
    return False


def boot(work, firmware_zip):
    nand, sd = os.path.join(work, "nand.img"), os.path.join(work, "sd.img")
    shutil.copy(os.path.join(BUILD, "images", "nand.img"), nand)
    shutil.copy(os.path.join(BUILD, "images", "sd.img"), sd)
    nandimg = os.path.join(BUILD, "bin", "nandimg")
    subprocess.check_call([nandimg, "put", nand, "0", "/jre/lib/ext/rt.vpk", HELD_VPK])
    if firmware_zip:
        subprocess.check_call([nandimg, "put", nand, "0", "/gsm/gsm.raw",
                               os.path.join(BUILD, "images", "modem", "gsm.zip")])
    sock = os.path.join(work, "control.sock")
    log = open(os.path.join(work, "log"), "wb")
    p = subprocess.Popen([os.path.join(BUILD, "bin", "jcrvl"), "--nand", nand, "--sd", sd,
                          "--control", sock, "--limit", "150"], stdout=log, stderr=log,
                         stdin=subprocess.DEVNULL)
    return p, sock


def main():
    failures = []
    for firmware_zip in (False, True):
        name = "zipped" if firmware_zip else "raw"
        work = tempfile.mkdtemp(prefix="modem-boot-")
        p, sock = boot(work, firmware_zip)
        keys = handset_control.ChargingScreenKey(sock, os.path.join(work, "log"))
        keys.start()
        try:
            # The modem runs once the firmware is in code memory; it asks for its image at once.
            if not until(sock, "modem state", lambda a: " state=6 " in a, 300):
                failures.append(f"{name}: the modem never reached state 6: "
                                f"{ask(sock, 'modem state')}")
                continue
            if not until(sock, "modem state", lambda a: " restored=1 " in a, 300):
                failures.append(f"{name}: the modem's image request was not answered")
            if not firmware_zip:
                acm = until(sock, "usb host serial acm", lambda a: a.startswith("ok /dev/"),
                            100, 0.2)
                if not acm:
                    failures.append(f"raw: no ACM pty: {ask(sock, 'usb host serial acm')}")
                    continue
                pty = Pty(acm.split()[1])
                if not conversation(pty):
                    failures.append(f"raw: no ATE0/AT+CREG? conversation: {pty.seen!r}")
                # The same pty after the next restart: the host end went over to that boot.
                logpath = os.path.join(work, "log")
                boots = banners(logpath)
                if not poll(lambda: banners(logpath) > boots, 600):
                    failures.append("raw: the image did not restart")
                elif not answered(pty):
                    failures.append(f"raw: no answer after a restart: {pty.seen[-400:]!r}")
            # The audio-profile set-up ran over the test channel: four profiles were loaded.
            logpath = os.path.join(work, "log")
            seen = poll(lambda: b"GSM STACK: Supports 4 profiles" in open(logpath, "rb").read(), 100)
            if not seen:
                failures.append(f"{name}: no profile count in the log")
        finally:
            keys.stop()
            p.kill()
            p.wait()
            if failures:
                sys.stdout.write(open(os.path.join(work, "log"), errors="replace").read()[-4000:])
            shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    print("modem_boot_test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
