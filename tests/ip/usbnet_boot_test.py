#!/usr/bin/env python3
"""The booted system image's USB Ethernet link against Linux, in a network namespace of the
test's own (run under unshare -rn): the control socket bridges the link to a TAP device, Linux
pings the handset, a small RFC 868 server on the host answers "net timesync" and the handset's
date follows it, and "net show" lists the ARP cache with the host and the IGMP state.

usage: usbnet_boot_test.py BUILD HELD_VPK"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import handset_control  # noqa: E402

BUILD, HELD_VPK = sys.argv[1], sys.argv[2]
IFACE = f"hsu{os.getpid() % 10000}"
HANDSET, HOST = "192.168.254.1", "192.168.254.2"
SECONDS_1900 = 3913056000  # 2024-01-01 00:00:00 UTC


def control(path, line, wait=20):
    return handset_control.command(path, line, wait) or "no control socket"


def time_server(sock, asked):
    while True:
        try:
            q, src = sock.recvfrom(64)
        except OSError:
            return
        asked.append(src)
        sock.sendto(struct.pack("!I", SECONDS_1900), src)


def main():
    work = tempfile.mkdtemp(prefix="usbnet-boot-")
    nand, sd = os.path.join(work, "nand.img"), os.path.join(work, "sd.img")
    shutil.copy(os.path.join(BUILD, "images", "nand.img"), nand)
    shutil.copy(os.path.join(BUILD, "images", "sd.img"), sd)
    subprocess.check_call([os.path.join(BUILD, "bin", "nandimg"), "put", nand, "0",
                           "/jre/lib/ext/rt.vpk", HELD_VPK])
    sock, logpath = os.path.join(work, "control.sock"), os.path.join(work, "log")
    log = open(logpath, "wb")
    p = subprocess.Popen([os.path.join(BUILD, "bin", "jcrvl"), "--nand", nand, "--sd", sd,
                          "--control", sock, "--limit", "120"], stdout=log, stderr=log,
                         stdin=subprocess.DEVNULL)
    failure, transcript = None, []
    t = None
    try:
        for _ in range(600):
            if b"Init: the Java side is running" in open(logpath, "rb").read():
                break
            time.sleep(0.1)
        transcript.append("usb cable in -> " + control(sock, "usb cable in"))
        for _ in range(50):  # the handset enumerates once it sees the cable
            got = control(sock, f"usb host eth tap:{IFACE}")
            if got.startswith("ok") or "running already" in got:
                break
            time.sleep(0.2)
        transcript.append(f"usb host eth -> {got}")
        if not got.startswith("ok"):
            failure = "usb host eth: " + got
        if not failure:
            subprocess.check_call(["ip", "link", "set", "lo", "up"])
            subprocess.check_call(["ip", "link", "set", IFACE, "up"])
            subprocess.check_call(["ip", "addr", "add", HOST + "/30", "dev", IFACE])
            ping = subprocess.run(["ping", "-c", "3", "-i", "0.3", "-W", "3", HANDSET],
                                  capture_output=True, text=True, timeout=60)
            transcript.append(ping.stdout + ping.stderr)
            if " 3 received" not in ping.stdout or "ttl=255" not in ping.stdout:
                failure = "no echo replies with TTL 255"
        if not failure:
            t = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            t.bind((HOST, 37))
            asked = []
            threading.Thread(target=time_server, args=(t, asked), daemon=True).start()
            got = control(sock, f"net timesync {HOST}")
            transcript.append(f"net timesync -> {got} (asked by {asked})")
            if not got.startswith("ok 2024-01-01 00:00:0") or not got.endswith("from " + HOST):
                failure = "net timesync: " + got
        if not failure:
            show = control(sock, "net show")
            transcript.append("net show -> " + show)
            for part in ("| arp cdc ether hw=02cafe", f" {HOST}=", " | igmp v2",
                         " | icmp echo_in=3 echo_out=3 "):
                if part not in show:
                    failure = f"net show lacks {part!r}"
    finally:
        p.kill()
        p.wait()
        if t:
            t.close()
        if failure:
            sys.stdout.write(open(logpath, errors="replace").read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)
    print("\n".join(transcript))
    print("usbnet_boot_test:", "FAIL: " + failure if failure else "passed")
    return 1 if failure else 0


if __name__ == "__main__":
    sys.exit(main())
