"""A booted system image for the boot tests: copies of the build's NAND and SD images in a work
folder of the test's own, files put on the NAND's volume 0, jcrvl started on them with its control
socket and its output in a log, and at the end the log's tail when the test failed, the
transcript and the verdict line."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

import handset_control


class BootedHandset:
    def __init__(self, build, prefix):
        self.build = build
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.nand = os.path.join(self.work, "nand.img")
        self.sd = os.path.join(self.work, "sd.img")
        shutil.copy(os.path.join(build, "images", "nand.img"), self.nand)
        shutil.copy(os.path.join(build, "images", "sd.img"), self.sd)
        self.sock = os.path.join(self.work, "control.sock")
        self.logpath = os.path.join(self.work, "log")
        self.process = None
        self.shots = 0

    def put(self, path, host_file, volume=0):
        """The host file as path on the NAND's volume (0 unless given), before start()."""
        subprocess.check_call([os.path.join(self.build, "bin", "nandimg"), "put", self.nand,
                               str(volume), path, host_file])

    def mkdir(self, path, volume=0):
        """A directory on the NAND's volume, before start()."""
        subprocess.check_call([os.path.join(self.build, "bin", "nandimg"), "mkdir", self.nand,
                               str(volume), path])

    def put_app(self, name, classes, class_name, also=()):
        """An application archive with the one application name (the class class_name, from the
        folder classes, with the classes also named) in place of the default one, before
        start()."""
        jar = os.path.join(self.work, "apps.jar")
        with zipfile.ZipFile(jar, "w") as z:
            z.writestr("apps/table", f"{name} {class_name}\n")
            for c in [class_name] + [c for c in also if c != class_name]:
                z.write(os.path.join(classes, c + ".class"), c + ".class")
        self.put("/jre/lib/ext/apps.jar", jar)

    def run(self, limit, virtual=False):
        """Boots the images until the limit without a control socket; the output. With virtual
        time the limit is the handset's own seconds, which a loaded host does not eat."""
        args = [os.path.join(self.build, "bin", "jcrvl"), "--nand", self.nand, "--sd", self.sd,
                "--limit", str(limit)]
        if virtual:
            args += ["--time", "virtual"]
        r = subprocess.run(args, capture_output=True, timeout=400, stdin=subprocess.DEVNULL)
        return (r.stdout + r.stderr).decode(errors="replace")

    def start(self, limit, extra=()):
        """Boots the images with the control socket; extra: more launcher arguments."""
        log = open(self.logpath, "wb")
        self.process = subprocess.Popen(
            [os.path.join(self.build, "bin", "jcrvl"), "--nand", self.nand, "--sd", self.sd,
             "--control", self.sock, "--limit", str(limit)] + list(extra),
            stdout=log, stderr=log, stdin=subprocess.DEVNULL)

    def wait_log(self, text, seconds):
        """Whether the log holds the bytes within seconds."""
        end = time.time() + seconds
        while time.time() < end:
            if text in open(self.logpath, "rb").read():
                return True
            time.sleep(0.1)
        return False

    def control(self, line, wait=20):
        return handset_control.command(self.sock, line, wait) or "no control socket"

    def hold_keys(self, keys, marker, transcript=None):
        """Holds the keys down through the start-up until the log holds the marker (at most
        120 s), 2 s more, then lets them go and waits 1 s: whether the marker came. With a
        transcript, the answers to the presses go into it."""
        for key in keys:
            got = self.control("key press " + key, 60)
            if transcript is not None:
                transcript.append("key press %s -> %s" % (key, got))
        ok = self.wait_log(marker, 120)
        time.sleep(2)
        for key in keys:
            self.control("key release " + key)
        time.sleep(1)
        return ok

    def key(self, code, pause=0.25):
        """A press and release of the key, then the pause for the screen to follow."""
        self.control("key " + code)
        time.sleep(pause)

    def screenshot(self):
        """The LCD's next screenshot, as the path of a new PNG in the work folder."""
        self.shots += 1
        path = os.path.join(self.work, "shot%d.png" % self.shots)
        self.control("lcd screenshot " + path)
        return path

    def await_screen(self, look, seconds=60):
        """Screenshot after screenshot, each given to look(path), which answers (done, what),
        until one is done or seconds have passed: the wait ends by what the screen shows, with a
        deadline fit for two loaded cores. The last answer (what the screen showed)."""
        end = time.time() + seconds
        while True:
            path = self.screenshot()
            done, what = look(path)
            if os.path.exists(path):
                os.unlink(path)
            if done or time.time() >= end:
                return done, what
            time.sleep(0.1)

    def usb_host_configure(self, transcript):
        """The host's end of the USB cable configures the handset's device, asked again until
        the handset is ready for it. None, or what failed."""
        answer = ""
        for _ in range(50):
            answer = self.control("usb host configure")
            if answer == "ok":
                break
            time.sleep(0.2)
        transcript.append("usb host configure -> " + answer)
        return None if answer == "ok" else "usb host configure"

    def usb_ethernet_up(self, iface, host_cidr, transcript):
        """The cable in and the handset's USB Ethernet link on the TAP device iface, brought up
        with the loopback and, unless host_cidr is None (a DHCP client gives it then), the host's
        address host_cidr (run in a network namespace of the test's own). None, or what
        failed."""
        transcript.append("usb cable in -> " + self.control("usb cable in"))
        for _ in range(50):  # the handset enumerates once it sees the cable
            got = self.control(f"usb host eth tap:{iface}")
            if got.startswith("ok") or "already bridged" in got:
                break
            time.sleep(0.2)
        transcript.append(f"usb host eth -> {got}")
        if not got.startswith("ok"):
            return "usb host eth: " + got
        subprocess.check_call(["ip", "link", "set", "lo", "up"])
        subprocess.check_call(["ip", "link", "set", iface, "up"])
        if host_cidr:
            subprocess.check_call(["ip", "addr", "add", host_cidr, "dev", iface])
        return None

    def stop(self, failure, tail=3000):
        """Ends the handset; the log's tail (its last tail characters) on standard output when
        the test failed."""
        if self.process:
            self.process.kill()
            self.process.wait()
        if failure and os.path.exists(self.logpath):
            sys.stdout.write(open(self.logpath, errors="replace").read()[-tail:])
        shutil.rmtree(self.work, ignore_errors=True)


def build_argument(doc):
    """The build folder, a boot test's one argument. With -h or --help the usage (doc) and the
    exit with 0; with no argument or more than one, the usage and the exit with 2."""
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(doc)
        sys.exit(0 if len(sys.argv) == 2 else 2)
    return sys.argv[1]


def verdict(name, failure, transcript):
    """Prints the transcript and the verdict; the exit code."""
    print("\n".join(transcript))
    print(name + ":", "FAIL: " + failure if failure else "passed")
    return 1 if failure else 0
