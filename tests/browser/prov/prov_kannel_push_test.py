#!/usr/bin/env python3
"""Client provisioning documents pushed by kannel's gateway over SMS, through the handset's push
road (the SMS service, its port-2948 push listener, the connectionless push reader, the browser's
push application handing the document on) into the provisioning processing, by
`browse prov push --sms` (run in the test's own network namespace).

- The smsbox's sendota compiles an XML document with kannel's own OTA compiler, signs it for the
  user PIN (SEC=USERPIN, its HMAC made by kannel) and sends it as three concatenated,
  port-addressed messages through a fake SMSC (kannel's fakesmsc prints them). Fed in the order
  3, 1, 2 with the PIN typed: the question, the PIN request, "Update complete.", and the settings
  read back with `browse config` equal the XML's values. A wrong PIN three times: the PIN
  failure, nothing applied.
- The push proxy gateway (a PAP document for an SMS address, the document kannel compiled as its
  content with the same SEC and MAC) sends it the same way but drops the content type's
  parameters: the document reaches the provisioning processing without its security and changes
  nothing (no question asked).

usage: prov_kannel_push_test.py BROWSE"""
import http.client
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, *path))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


kannel = load("kannel_gateway", "..", "..", "support", "kannel_gateway.py")
sms = load("sms_pdu_peer", "..", "sms", "sms_pdu_peer_test.py")

BROWSE = sys.argv[1]
SKIP = 77
SENDER = "999"
HANDSET = "358408201681"  # the SMS address of the package's smstestppg.txt
TYPE = "application/vnd.wap.connectivity-wbxml"

DOCUMENT = """<?xml version="1.0"?>
<!DOCTYPE wap-provisioningdoc PUBLIC "-//WAPFORUM//DTD PROV 1.0//EN" "http://www.wapforum.org/DTD/prov.dtd">
<wap-provisioningdoc version="1.0">
<characteristic type="PXLOGICAL">
  <parm name="PROXY-ID" value="170.187.51.3"/>
  <parm name="NAME" value="Operator"/>
  <characteristic type="PXPHYSICAL">
    <parm name="PHYSICAL-PROXY-ID" value="PROXY 1"/>
    <parm name="PXADDR" value="170.187.51.3"/>
    <parm name="PXADDRTYPE" value="IPV4"/>
    <parm name="TO-NAPID" value="INTERNET"/>
    <characteristic type="PORT"><parm name="PORTNBR" value="9201"/></characteristic>
  </characteristic>
</characteristic>
<characteristic type="NAPDEF">
  <parm name="NAPID" value="INTERNET"/>
  <parm name="NAME" value="Operator GPRS"/>
  <parm name="BEARER" value="GSM-GPRS"/>
  <parm name="NAP-ADDRESS" value="internet"/>
  <parm name="NAP-ADDRTYPE" value="APN"/>
</characteristic>
<characteristic type="APPLICATION">
  <parm name="APPID" value="w2"/>
  <parm name="TO-PROXY" value="170.187.51.3"/>
</characteristic>
</wap-provisioningdoc>
"""
READ = ["browser:pxlogical..0.proxy-id", "browser:pxlogical..0.pxphysical..0.pxaddr",
        "browser:pxlogical..0.pxphysical..0.port..0.portnbr", "phone:napdef..0.napid",
        "phone:napdef..0.nap-address", "app:application..0.appid"]
APPLIED = ["170.187.51.3", "170.187.51.3", "9201", "INTERNET", "internet", "w2"]


def printed(log, known):
    """The binary messages the fake SMSC printed after the first `known`: (udh, data) bytes."""
    out = []
    for line in open(log, errors="replace"):
        m = re.search(r"Got message \d+: <\S+ \S+ udh (\S+) data (\S+)>", line)
        if m:
            out.append((urllib.parse.unquote_to_bytes(m.group(1).replace("+", " ")),
                        urllib.parse.unquote_to_bytes(m.group(2).replace("+", " "))))
    return out[known:]


def await_parts(log, known):
    """The messages of one concatenated push to port 2948, in their order (bounded wait)."""
    for _ in range(100):
        got = [m for m in printed(log, known) if b"\x05\x04\x0b\x84" in m[0]]
        if got and len(got) == got[0][0][-2]:
            return sorted(got, key=lambda m: m[0][-1])
        time.sleep(0.1)
    return []


def main():
    for tool in (kannel.missing(fake_smsc=True, smsbox=True), ):
        if tool:
            print(f"skipped: {tool} missing (./handset setup installs kannel)")
            return SKIP
    for tool in ("/usr/lib/kannel/test/smstestppg.txt", ):
        if not os.path.exists(tool):
            print(f"skipped: {tool} missing (./handset setup installs kannel-extras)")
            return SKIP
    if subprocess.call(["ip", "link", "set", "lo", "up"], stderr=subprocess.DEVNULL) != 0:
        print("skipped: no loopback of our own")
        return SKIP
    work = tempfile.mkdtemp(prefix="prov-kannel-")
    root = os.path.join(work, "root")
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL", what)

    def fresh():
        shutil.rmtree(root, ignore_errors=True)
        os.mkdir(root)

    def readback():
        with open(os.path.join(work, "read.script"), "w") as f:
            f.write("".join(f"get {k}\n" for k in READ))
        r = subprocess.run([BROWSE, "config", "--root", root, "--script", os.path.join(work, "read.script")],
                           capture_output=True, text=True)
        return [line.split(" ", 2)[2] if line.split(" ")[1:2] == ["string"] else "undefined"
                for line in r.stdout.splitlines()]

    def push(parts, *args):
        pdus = [sms.make_deliver(SENDER, data=data, udh=udh[1:]) for udh, data in parts]
        argv = [BROWSE, "prov", "push", "--root", root, *args]
        for p in pdus:
            argv += ["--sms", p]
        r = subprocess.run(argv, capture_output=True, text=True, timeout=60)
        return r.returncode, r.stdout.splitlines(), r.stderr

    gateway = None
    try:
        gateway = kannel.Gateway(work, ppg=True, fake_smsc=10000, smsbox=True)
        smsc_log = os.path.join(work, "smsc.out")
        c = http.client.HTTPConnection("127.0.0.1", kannel.SENDSMS_PORT, timeout=30)
        c.request("POST", "/cgi-bin/sendota", body=DOCUMENT.encode(), headers={
            "Content-Type": "text/vnd.wap.connectivity-xml", "X-Kannel-Username": gateway.sendsms_user,
            "X-Kannel-Password": gateway.sendsms_password, "X-Kannel-To": HANDSET,
            "X-Kannel-From": SENDER, "X-Kannel-SEC": "USERPIN", "X-Kannel-PIN": "1234"})
        r = c.getresponse()
        answer = r.read().decode(errors="replace")
        check(r.status == 202, f"sendota answered {r.status} {answer}")
        parts = await_parts(smsc_log, 0)
        check(len(parts) == 3, f"sendota: {len(parts)} messages, not three")
        if len(parts) != 3:
            return 1
        pdu = b"".join(data for _, data in parts)
        # The WSP push: content type 0x36 (connectivity-wbxml) with SEC=1 and a MAC of 40 digits.
        check(pdu[1] == 0x06 and pdu[3] == 0x1F and pdu[5] == 0xB6 and pdu[6:8] == b"\x91\x81",
              f"not a signed provisioning push: {pdu[:12].hex()}")
        mac = re.search(rb"\x92([0-9A-F]{40})\x00", pdu)
        check(mac is not None, "no MAC in the push's content type")
        wbxml = pdu[pdu.index(b"\x03\x0b\x6a"):]

        # Out of order, the user's PIN typed: applied whole.
        fresh()
        rc, out, err = push([parts[2], parts[0], parts[1]], "--pin", "1234")
        print("\n".join(out))
        check(rc == 0, f"the signed push exits {rc}: {err[-400:]}")
        check(f"push {TYPE}" in out and "provisioning handed on" in out,
              "the push application did not hand the document on")
        check("ui session-start OK to update network configuration?" in out, "no question")
        check(any(line.startswith("ui boot-pin") for line in out), "the PIN was not asked")
        check(out[-1:] == ["result Update complete."], f"result: {out[-1:]}")
        got = readback()
        check(got == APPLIED, f"read back {got}, not {APPLIED}")
        # A wrong PIN each time: nothing applied.
        fresh()
        rc, out, err = push(parts, "--pin", "4321", "--pin", "4321", "--pin", "4321")
        check(rc == 1 and out[-1:] == ["result PIN entry failure. Phone configuration not changed."],
              f"wrong PINs: {rc} {out[-3:]}")
        check(readback() == ["undefined"] * len(READ), "wrong PINs changed the configuration")

        # The push proxy gateway with the same document and parameters over SMS.
        known = len(printed(smsc_log, 0))
        pap = open("/usr/lib/kannel/test/smstestppg.txt").read()
        body = (b"--bnd\r\nContent-Type: application/xml\r\n\r\n" + pap.encode() + b"\r\n--bnd\r\n" +
                f"Content-Type: {TYPE}; SEC=USERPIN; MAC={mac.group(1).decode() if mac else ''}\r\n"
                "Content-Transfer-Encoding: binary\r\n\r\n".encode() + wbxml + b"\r\n--bnd--\r\n")
        c = http.client.HTTPConnection("127.0.0.1", kannel.PPG_PORT, timeout=30)
        c.request("POST", "/cgi-bin/wap-push.cgi", body=body,
                  headers={"Content-Type": 'multipart/related; boundary=bnd; type="application/xml"'})
        r = c.getresponse()
        answer = r.read().decode(errors="replace")
        check(r.status == 202 and 'code ="1001"' in answer, f"the PPG answered {r.status} {answer[-300:]}")
        ppg_parts = await_parts(smsc_log, known)
        check(ppg_parts, "the PPG sent nothing")
        if ppg_parts:
            ppg_pdu = b"".join(data for _, data in ppg_parts)
            check(wbxml in ppg_pdu and b"\x92" not in ppg_pdu[:ppg_pdu.index(wbxml)],
                  f"the PPG kept the MAC or changed the document: {ppg_pdu[:60].hex()}")
            fresh()
            rc, out, err = push(ppg_parts, "--pin", "1234")
            print("\n".join(out))
            check(f"push {TYPE}" in out and "provisioning handed on" in out,
                  "the PPG's push did not reach the provisioning processing")
            check(rc == 1 and out[-1:] == ["result none"] and
                  not any(line.startswith("ui ") for line in out),
                  f"a document without its security was not refused: {rc} {out[-3:]}")
            check(readback() == ["undefined"] * len(READ), "an unsigned push changed the configuration")
    except RuntimeError as e:
        check(False, str(e))
    finally:
        if gateway:
            gateway.stop()
        if failures:
            for name in ("smsc.out", "wapbox.log", "smsbox.log", "bearerbox.log"):
                try:
                    print(f"--- {name}\n" + open(os.path.join(work, name), errors="replace").read()[-3000:])
                except OSError:
                    pass
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
