#!/usr/bin/env python3
"""The update from a boot server on the simulated handset, against Debian's tftpd-hpa
(in.tftpd) in a network namespace of the test's own (run under unshare -rn): the updater is
started with the boot text "updater=tftp:ADDR/pkg" (--updater-tftp), its USB Ethernet link
bridged to a TAP device that carries the server's address, and the package made as
update_boot_test.py makes it (its rt-crvl.vpk a whole number of 1428-byte blocks, so that its
transfer ends with an empty block) with its md5sum digests patched into the updater:

- the whole package installed from the server: nandimg reads back rt.vpk, the trees of the zips,
  compat.db and the kernel volume as update_boot_test.py checks them;
- tshark dissects the first read request on the link: mode "octet" and the options blksize 1428,
  timeout 1 and tsize 0;
- without a server in the boot text ("updater=tftp:/pkg"), Debian's dnsmasq gives the handset
  its address and the boot file name "tftp:10.0.0.1/pkg", and the package comes from that
  server (read back as above);
- one changed byte in the server's apps-crvl.zip: "Package Corrupt apps-crvl.zip" before
  anything is written, OK powers the handset off (status 66), the flash image unchanged (cmp).

The server runs with a preloaded library (the third argument) that lets its drop of privileges
pass in the user namespace, which refuses setgroups.

usage: tftp_update_boot_test.py SOURCE_DIR BUILD_DIR SETGROUPS_NOOP_LIBRARY"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import update_boot_test as ubt_update  # noqa: E402
import updater_boot_test as ubt  # noqa: E402

HOST = "192.168.254.2"
IFACES = [f"hsu{os.getpid() % 10000}{c}" for c in "abc"]  # one a boot
DHCP_HOST = "10.0.0.1"


def bridge(b, iface, transcript, host_cidr=HOST + "/30"):
    """The cable in and the link on the TAP iface with the server's address; None or what
    failed."""
    transcript.append("usb cable in -> " + b.control("usb cable in"))
    got = ""
    for _ in range(100):  # the handset enumerates once it sees the cable
        got = b.control(f"usb host eth tap:{iface}")
        if got.startswith("ok") or "already bridged" in got:
            break
        time.sleep(0.2)
    transcript.append(f"usb host eth -> {got}")
    if not got.startswith("ok"):
        return "usb host eth: " + got
    subprocess.check_call(["ip", "link", "set", "lo", "up"])
    subprocess.check_call(["ip", "link", "set", iface, "up"])
    subprocess.check_call(["ip", "addr", "add", host_cidr, "dev", iface])
    return None


PRELOAD = [None]


def start_server(root, work):
    log = open(os.path.join(work, "tftpd.log"), "wb")
    env = dict(os.environ, LD_PRELOAD=PRELOAD[0])
    return subprocess.Popen(["/usr/sbin/in.tftpd", "-L", "-4", "-v", "-u", "root", "-s", root],
                            stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            env=env)


def start_capture(work, iface):
    path = os.path.join(work, "link.pcap")
    log = open(os.path.join(work, "tshark.log"), "wb")
    p = subprocess.Popen(["tshark", "-q", "-i", iface, "-w", path],
                         stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    # The server starts once the capture runs: the handset asks again every 5 s until then.
    for _ in range(200):
        if b"Capture started" in open(os.path.join(work, "tshark.log"), "rb").read():
            time.sleep(1)
            break
        time.sleep(0.1)
    return p, path


def request_fields(path):
    """The fields of the first read request tshark dissects in the capture."""
    out = subprocess.run(["tshark", "-r", path, "-Y", "tftp.opcode == 1", "-T", "fields",
                          "-E", "separator=|", "-e", "tftp.source_file", "-e", "tftp.type",
                          "-e", "tftp.option.name", "-e", "tftp.option.value"],
                         capture_output=True, text=True)
    lines = [line for line in out.stdout.split("\n") if line]
    return lines[0].split("|") if lines else None


def run_case(build, work, name, gsm, root, image, transcript):
    """One boot asking the server; the Boot (stopped), or a failure text."""
    b = ubt.Boot(build, work, name, [("gsm.raw", gsm)], image=image,
                 extra=["--updater-tftp", HOST + "/pkg"], virtual=False)
    return b


def case_update(build, work, gsm, pkg, root, image, transcript):
    capture, pcap = None, None
    b = run_case(build, work, "tftp-update", gsm, root, image, transcript)
    server = None
    try:
        failure = bridge(b, IFACES[0], transcript)
        if failure:
            return failure
        capture, pcap = start_capture(work, IFACES[0])
        server = start_server(root, work)
        if b.screen("update completed", 240) is None:
            return "no 'update completed'; the screen: %r" % ubt.handset_control.ask(
                b.sock, "lcd text")
    finally:
        b.stop()
        if server:
            server.kill()
            server.wait()
        if capture:
            time.sleep(1)
            capture.terminate()
            capture.wait()
    failure = ubt_update.check_installed(build, work, b.nand, pkg)
    if failure:
        return failure
    fields = request_fields(pcap)
    transcript.append(f"tshark: first read request {fields}")
    want = ["pkg/jcrvl.kernel.cz", "octet", "blksize,timeout,tsize", "1428,1,0"]
    if fields != want:
        return f"the read request as tshark dissects it: {fields}, expected {want}"
    return None


def case_dhcp(build, work, gsm, pkg, root, image, transcript):
    """Without a server in the boot text: dnsmasq gives the handset its address and the boot
    file name "tftp:10.0.0.1/pkg", whose server the updater asks."""
    b = ubt.Boot(build, work, "tftp-dhcp", [("gsm.raw", gsm)], image=image,
                 extra=["--updater-tftp", "/pkg"], virtual=False)
    server = dhcp = None
    try:
        failure = bridge(b, IFACES[2], transcript, DHCP_HOST + "/24")
        if failure:
            return failure
        server = start_server(root, work)
        dhcp = subprocess.Popen(
            ["dnsmasq", "--no-daemon", "--port=0", "--interface=" + IFACES[2],
             "--bind-interfaces", "--dhcp-range=10.0.0.2,10.0.0.2,255.255.255.0",
             "--dhcp-boot=tftp:%s/pkg" % DHCP_HOST, "--bootp-dynamic", "--user=root",
             "--dhcp-leasefile=" + os.path.join(work, "leases"), "--pid-file=",
             "--log-dhcp"],
            stdout=open(os.path.join(work, "dnsmasq.log"), "wb"), stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL, env=dict(os.environ, LD_PRELOAD=PRELOAD[0]))
        if b.screen("update completed", 240) is None:
            return "no 'update completed'; the screen: %r" % ubt.handset_control.ask(
                b.sock, "lcd text")
        if "tftp: interface cdc ether at 10.0.0.2" not in b.output():
            return "the handset did not take the address dnsmasq gave"
    finally:
        b.stop()
        for p in (server, dhcp):
            if p:
                p.kill()
                p.wait()
    got = os.path.join(work, "dhcp-check")
    os.mkdir(got)
    return ubt_update.check_installed(build, got, b.nand, pkg)


def case_corrupt(build, work, gsm, pkg, root, image, transcript):
    bad = os.path.join(root, "pkg", "apps-crvl.zip")
    with open(bad, "r+b") as f:
        f.seek(100)
        byte = f.read(1)[0]
        f.seek(100)
        f.write(bytes([byte ^ 0x10]))
    b = run_case(build, work, "tftp-corrupt", gsm, root, image, transcript)
    before = os.path.join(work, "nand-before.img")
    shutil.copy(b.nand, before)
    server = None
    try:
        failure = bridge(b, IFACES[1], transcript)
        if failure:
            return failure
        server = start_server(root, work)
        lines = b.screen("Package Corrupt", 240)
        # The box wraps its text over the console's lines.
        if lines is None or "Package Corrupt apps-crvl.zip" not in "".join(
                line.strip() for line in lines):
            return "no 'Package Corrupt apps-crvl.zip'; the screen: %r" % (
                ubt.handset_control.ask(b.sock, "lcd text"))
        if "Error: Checksum comparison failed <pkg/apps-crvl.zip>" not in b.output():
            return "the log does not name apps-crvl.zip's digest"
        b.key(ubt.SELECT)
        rc = b.wait(60)
        if rc != ubt.POWER_OFF:
            return "ended with %r, not the power-off" % rc
    finally:
        b.stop()
        if server:
            server.kill()
            server.wait()
    if subprocess.run(["cmp", "-s", before, b.nand]).returncode != 0:
        return "the flash image changed"
    return None


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2
    ubt.ROOT, build, PRELOAD[0] = sys.argv[1], sys.argv[2], sys.argv[3]
    for tool in ("/usr/sbin/in.tftpd", shutil.which("tshark")):
        if not tool or not os.path.exists(tool):
            print("tftp_update_boot_test: skipped: in.tftpd or tshark missing")
            return 77
    gsm = os.path.join(build, "images", "modem", "gsm.raw")
    work = tempfile.mkdtemp(prefix="tftp-update-")
    failures, transcript = [], []
    try:
        pkg = ubt_update.make_package(work)
        # A class archive of whole blocks: its transfer ends with an empty block.
        with open(os.path.join(pkg, "rt-crvl.vpk"), "r+b") as f:
            f.truncate(140 * 1428)
        digests = [ubt_update.md5sum(os.path.join(pkg, n)) for n in
                   ("jcrvl.kernel.cz", "rt-crvl.vpk", "apps-crvl.zip", "veltra.zip")]
        image = ubt_update.patch_digests(build, work, digests + [digests[3]])
        root = os.path.join(work, "tftp")
        shutil.copytree(pkg, os.path.join(root, "pkg"))
        for case in (case_update, case_dhcp, case_corrupt):
            failure = case(build, work, gsm, pkg, root, image, transcript)
            print("%s: %s" % (case.__name__, failure or "passed"))
            if failure:
                failures.append(case.__name__)
                if ubt.LAST_LOG[0] and os.path.exists(ubt.LAST_LOG[0]):
                    print(open(ubt.LAST_LOG[0], errors="replace").read()[-4000:])
                for log in ("tftpd.log", "tshark.log", "dnsmasq.log"):
                    path = os.path.join(work, log)
                    if os.path.exists(path):
                        print(log + ":", open(path, errors="replace").read()[-1500:])
    finally:
        print("\n".join(transcript))
        shutil.rmtree(work, ignore_errors=True)
    print("tftp_update_boot_test:", "FAIL: " + ", ".join(failures) if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
