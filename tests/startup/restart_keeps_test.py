#!/usr/bin/env python3
"""What lasts across the image's restarts and runs: the host ends set through the control socket
(SD card out, USB cable in, headset in, camera scene, the infrared air) and the UART's pty stay through a restart;
what the system writes to the flash lasts into the next boot and into the image file, unless
the run is a --snapshot, which keeps the file byte for byte. The flash copy carries a class
library whose Init returns after twenty seconds, so that the handset restarts. The cable kept in
makes the restarted image wait at the charging screen, whose power key the test presses."""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import handset_control  # noqa: E402

BUILD = sys.argv[1]
JCRVL = os.path.join(BUILD, "bin", "jcrvl")
RELOAD = b"reloading audio profile data"
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL:", what, detail[-3000:] if detail else "")


def command(sock, line, wait=30):
    return handset_control.command(sock, line, wait)


def boot(nand, sd, *extra, limit):
    out = subprocess.run([JCRVL, "--nand", nand, "--sd", sd, "--time", "virtual", "--limit",
                          str(limit)] + list(extra), capture_output=True, timeout=400)
    return out.returncode, out.stdout + out.stderr


def digest(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    work = tempfile.mkdtemp(prefix="restart-keeps-")
    try:
        nand, sd = os.path.join(work, "nand.img"), os.path.join(work, "sd.img")
        shutil.copy(os.path.join(BUILD, "images", "nand.img"), nand)
        shutil.copy(os.path.join(BUILD, "images", "sd.img"), sd)
        subprocess.check_call([os.path.join(BUILD, "bin", "nandimg"), "put", nand, "0",
                               "/jre/lib/ext/rt.vpk",
                               os.path.join(BUILD, "images", "held_20s", "rt.vpk")])
        before = digest(nand)

        # A snapshot run: its restarts see what the first boot wrote, the file stays as it was.
        rc, log = boot(nand, sd, "--snapshot", limit=50)
        check("snapshot run ends at its limit", rc == 65, log.decode(errors="replace"))
        check("snapshot run restarts", log.count(b"\nVeltra OS ") >= 2, log.decode(errors="replace"))
        check("the modem's files are written once in a snapshot run", log.count(RELOAD) == 1,
              log.decode(errors="replace"))
        check("a snapshot run keeps the flash file byte for byte", digest(nand) == before)

        # An ordinary run writes into the file; the next run finds what it wrote.
        rc, log = boot(nand, sd, limit=30)
        check("the first run writes the modem's files", log.count(RELOAD) == 1,
              log.decode(errors="replace"))
        check("the flash file changed", digest(nand) != before)
        rc, log = boot(nand, sd, limit=30)
        check("the next run finds them", RELOAD not in log and b"GSM STACK" in log,
              log.decode(errors="replace"))

        # Host ends and the UART's pty across a restart (wall time: the control socket is used).
        sock, logpath = os.path.join(work, "control.sock"), os.path.join(work, "log")
        scene = os.path.join(work, "scene.png")
        subprocess.check_call(["python3", "-c", "import zlib,struct,sys\n"
                               "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                               "raw=b''.join(b'\\0'+b'\\x80\\x20\\x10'*8 for _ in range(8))\n"
                               "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',8,8,8,2,0,0,0))+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))",
                               scene])
        log = open(logpath, "wb")
        p = subprocess.Popen([JCRVL, "--nand", nand, "--sd", sd, "--control", sock, "--uart1", "pty",
                              "--limit", "100"], stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        keys = handset_control.ChargingScreenKey(sock, logpath)
        keys.start()
        try:
            ok = command(sock, "help").startswith("ok")
            check("the control socket answers", ok)
            air = socket.socket()
            air.bind(("127.0.0.1", 0))
            air.listen(2)
            air_port = air.getsockname()[1]
            for line in ("sd remove", "usb cable in", "audio headset in", "camera source " + scene,
                         "irda air tcp:%d" % air_port):
                answer = command(sock, line)
                check("'%s' taken" % line, answer.startswith("ok"), answer)
            deadline = time.monotonic() + 80
            while time.monotonic() < deadline:
                text = open(logpath, "rb").read()
                if text.count(b"Init: the Java side is running") >= 2:
                    break
                time.sleep(0.2)
            text = open(logpath, "rb").read()
            check("the handset restarted", text.count(b"Init: the Java side is running") >= 2,
                  text.decode(errors="replace"))
            check("the card stays out", command(sock, "sd status").startswith("ok absent"))
            check("the cable stays in", " cable=1 " in command(sock, "usb status") + " ")
            restarted = text[text.rfind(b"\nVeltra OS "):]
            check("the restarted image sees the cable: its charging screen waits for the power key",
                  handset_control.CHARGING_SCREEN in restarted, restarted.decode(errors="replace"))
            check("the headset stays in", " jack=1 " in command(sock, "audio state"))
            check("the scene stays", ("source=" + scene) in command(sock, "camera state"))
            check("the infrared air stays",
                  (" host=127.0.0.1:%d" % air_port) in command(sock, "irda state"))
            air.settimeout(5)
            accepted = 0
            try:
                while accepted < 2:
                    air.accept()[0].close()
                    accepted += 1
            except OSError:
                pass
            check("the restarted image connects to the air again", accepted == 2, repr(accepted))
            ptys = re.findall(rb"uart1: (/dev/pts/\d+)", text)
            check("the UART's pty is the same in both boots", len(ptys) >= 2 and len(set(ptys)) == 1,
                  repr(ptys))
        finally:
            keys.stop()
            p.kill()
            p.wait()
            log.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("restart_keeps_test:", "FAIL: " + ", ".join(failures) if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
