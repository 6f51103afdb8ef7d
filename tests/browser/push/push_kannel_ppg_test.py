#!/usr/bin/env python3
"""kannel's push proxy gateway against browse push-listen (run in the test's own network
namespace): test_ppg posts PAP documents made from the package's iptestppg.txt (the handset's
address 127.0.0.1) with si.txt (fresh dates) and sl.txt; the gateway compiles them to SIC and
SLC and pushes them connectionless to UDP port 2948, where browse prints what the push
application decoded. The SI's text and href and the SL's href must equal the source documents.
Usage: push_kannel_ppg_test.py BROWSE"""
import datetime
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
TOOLS = ["/usr/sbin/bearerbox", "/usr/sbin/wapbox", "/usr/lib/kannel/test/test_ppg"]
SAMPLES = "/usr/lib/kannel/test"


def listening(port, tries=100):
    for _ in range(tries):
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.1)
    return False


def main():
    browse = sys.argv[1]
    for tool in TOOLS + [SAMPLES + "/iptestppg.txt", SAMPLES + "/si.txt", SAMPLES + "/sl.txt"]:
        if not os.path.exists(tool):
            print(f"skipped: {tool} missing (./handset setup installs kannel-extras)")
            return SKIP
    if subprocess.call(["ip", "link", "set", "lo", "up"], stderr=subprocess.DEVNULL) != 0:
        print("skipped: no loopback of our own")
        return SKIP
    d = tempfile.mkdtemp(prefix="push-ppg-")
    procs = []
    try:
        with open(d + "/kannel.conf", "w") as f:
            f.write(
                "group = core\nadmin-port = 13000\nadmin-password = secret\n"
                "wapbox-port = 13002\nwdp-interface-name = \"127.0.0.1\"\n"
                "box-allow-ip = \"127.0.0.1\"\n"
                f"log-file = \"{d}/bearerbox.log\"\nlog-level = 1\n\n"
                "group = ppg\nppg-port = 18080\nppg-url = /cgi-bin/wap-push.cgi\n"
                "concurrent-pushes = 10\nusers = 10\ntrusted-pi = true\n"
                "ppg-allow-ip = \"127.0.0.1\"\n\n"
                "group = wapbox\nbearerbox-host = \"127.0.0.1\"\n"
                f"log-file = \"{d}/wapbox.log\"\nlog-level = 1\nsyslog-level = none\n")
        # The PAP document of the package with the handset's address.
        pap = open(SAMPLES + "/iptestppg.txt").read()
        pap = re.sub(r"WAPPUSH=[0-9.]+/TYPE=IPv4", "WAPPUSH=127.0.0.1/TYPE=IPv4", pap)
        with open(d + "/pap.txt", "w") as f:
            f.write(pap)
        now = datetime.datetime.now(datetime.timezone.utc)
        si = open(SAMPLES + "/si.txt").read()
        si = re.sub(r'created="[^"]*"', 'created="%s"' % now.strftime("%Y-%m-%dT%H:%M:%SZ"), si)
        expires = (now + datetime.timedelta(days=1)).strftime("%Y-%m-%dT%H:%M:%SZ")
        si = re.sub(r'si-expires="[^"]*"', 'si-expires="%s"' % expires, si)
        with open(d + "/si.txt", "w") as f:
            f.write(si)
        si_href = re.search(r'href="([^"]*)"', si).group(1)
        si_text = re.search(r">\s*([^<]*?)\s*</indication>", si).group(1)
        sl = open(SAMPLES + "/sl.txt").read()
        sl_href = re.search(r'href="([^"]*)"', sl).group(1)

        def spawn(argv, name):
            out = open(f"{d}/{name}.out", "w")
            p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT)
            procs.append(p)
            return p

        spawn(["/usr/sbin/bearerbox", d + "/kannel.conf"], "bb")
        if not listening(13002):
            print("FAIL: the bearerbox does not listen for the wapbox")
            return 1
        spawn(["/usr/sbin/wapbox", d + "/kannel.conf"], "wb")
        if not listening(18080):
            print("FAIL: the push proxy gateway does not listen")
            return 1
        listener = subprocess.Popen([browse, "push-listen", "--port", "2948", "--count", "2",
                                     "--seconds", "30"], stdout=subprocess.PIPE, text=True)
        first = listener.stdout.readline()
        if not first.startswith("listening"):
            print("FAIL: browse push-listen did not start: " + first)
            return 1
        url = "http://127.0.0.1:18080/cgi-bin/wap-push.cgi"
        for kind, doc in (("si", "/si.txt"), ("sl", "/sl.txt")):
            with open(d + "/ppg.out", "a") as log:
                rc = subprocess.call([TOOLS[2], "-c", kind, url, d + doc if kind == "si"
                                      else SAMPLES + "/sl.txt", d + "/pap.txt"],
                                     stdout=log, stderr=subprocess.STDOUT, timeout=30)
            if rc != 0:
                print(f"FAIL: test_ppg -c {kind} exited {rc}")
                return 1
        out, _ = listener.communicate(timeout=40)
        print(first + out)
        failures = []
        if "push application/vnd.wap.sic" not in out:
            failures.append("no compiled SI arrived")
        m = re.search(r"^si action=(\S) href=(\S*) ", out, re.M)
        if not m or m.group(2) != si_href:
            failures.append(f"the SI's href is not {si_href}")
        if m and m.group(1) != "H":
            failures.append("the SI's action is not signal-high")
        t = re.search(r"^si text=(.*)$", out, re.M)
        if not t or t.group(1) != si_text:
            failures.append(f"the SI's text is not {si_text!r}")
        if "push application/vnd.wap.slc" not in out:
            failures.append("no compiled SL arrived")
        s = re.search(r"^sl action=(\S) href=(\S*)$", out, re.M)
        if not s or s.group(2).rstrip("/") != sl_href.rstrip("/") or s.group(1) != "H":
            failures.append(f"the SL's href is not {sl_href} with execute-high")
        if out.count("answer 0") != 2:
            failures.append("not both pushes were consumed")
        for f in failures:
            print("FAIL: " + f)
        if failures:
            for name in ("bearerbox.log", "wapbox.log", "ppg.out", "wb.out"):
                try:
                    print(f"--- {name}\n" + open(f"{d}/{name}").read()[-3000:])
                except OSError:
                    pass
            return 1
        print("ok")
        return 0
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
