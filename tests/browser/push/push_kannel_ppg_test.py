#!/usr/bin/env python3
"""kannel's push proxy gateway against browse push-listen (run in the test's own network
namespace): test_ppg posts PAP documents made from the package's iptestppg.txt (the handset's
address 127.0.0.1) with si.txt (fresh dates) and sl.txt; the gateway compiles them to SIC and
SLC and pushes them connectionless to UDP port 2948, where browse prints what the push
application decoded. The SI's text and href and the SL's href must equal the source documents.
Usage: push_kannel_ppg_test.py BROWSE"""
import datetime
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("kannel_gateway", os.path.join(HERE, "..", "..", "support",
                                                                             "kannel_gateway.py"))
kannel = importlib.util.module_from_spec(spec)
spec.loader.exec_module(kannel)

SKIP = 77
TOOLS = [kannel.BEARERBOX, kannel.WAPBOX, "/usr/lib/kannel/test/test_ppg"]
SAMPLES = "/usr/lib/kannel/test"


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
    gateway = None
    listener = None
    try:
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

        try:
            gateway = kannel.Gateway(d, ppg=True)
        except RuntimeError as e:
            print(f"FAIL: {e}")
            return 1
        listener = subprocess.Popen([browse, "push-listen", "--port", "2948", "--count", "2",
                                     "--seconds", "30"], stdout=subprocess.PIPE, text=True)
        first = listener.stdout.readline()
        if not first.startswith("listening"):
            print("FAIL: browse push-listen did not start: " + first)
            return 1
        url = kannel.PPG_URL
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
        if listener and listener.poll() is None:
            listener.kill()
            listener.wait()
        if gateway:
            gateway.stop()
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
