#!/usr/bin/env python3
"""push_boot_test.py BUILD: a WAP push reaching the browser on the booted default image. The
left soft key starts the browser suite; then the modem model is handed a received short message
(`control modem sms HEX`): an SMS-DELIVER with a port element for 2948 carrying a
connectionless WSP push of a service indication that libwbxml2's xml2wbxml compiled. The
handset lists the message, its SMS layer takes it, the port-2948 push listener hands the push to
the browser's push application, and the debug console shows "push: push
application/vnd.wap.sic", "push: si href=HREF" and "push: si text=TEXT" with the source
document's href and text; both messages are taken (answer 3). A push whose
WSP PDU is cut short is dropped: the console names no second indication.
"""
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

spec = importlib.util.spec_from_file_location("sms_pdu_peer", os.path.join(HERE, "..", "sms",
                                                                           "sms_pdu_peer_test.py"))
sms = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sms)

if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
    print(__doc__)
    sys.exit(0 if sys.argv[1:2] in (["-h"], ["--help"]) else 2)
BUILD = sys.argv[1]
LEFT_SOFT_KEY = "0xE0C1"
HREF = "http://www.example.test/boot/in"
SI = f"""<?xml version="1.0"?>
<!DOCTYPE si PUBLIC "-//WAPFORUM//DTD SI 1.0//EN" "http://www.wapforum.org/DTD/si.dtd">
<si><indication href="{HREF}" si-id="boot@example.test" action="signal-medium">A push on the booted handset</indication></si>
"""
# Ports 2948 <- 9200 (16-bit element).
UDH = bytes.fromhex("05040B8423F0")


def push_pdu(wbxml):
    """A connectionless WSP push: transaction id, type 6, the headers' length, content type
    application/vnd.wap.sic, X-Wap-Application-Id 2 (wml.ua), then the document."""
    headers = b"\xAE\xAF\x82"
    return bytes([0x01, 0x06, len(headers)]) + headers + wbxml


def main():
    if not shutil.which("xml2wbxml"):
        print("skipped: xml2wbxml missing (./handset setup installs libwbxml2-utils)")
        return 77
    work = tempfile.mkdtemp(prefix="push-boot-")
    try:
        with open(os.path.join(work, "si.xml"), "w") as f:
            f.write(SI)
        subprocess.run(["xml2wbxml", "-o", os.path.join(work, "si.wbxml"), os.path.join(work, "si.xml")],
                       check=True, capture_output=True)
        wbxml = open(os.path.join(work, "si.wbxml"), "rb").read()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    pdu = push_pdu(wbxml)
    if len(UDH) + 1 + len(pdu) > 140:
        print(f"FAIL: the push takes {len(pdu)} bytes, more than one message holds")
        return 1
    whole = sms.make_deliver("4915550199", data=pdu, udh=UDH)
    cut = sms.make_deliver("4915550199", data=pdu[:2], udh=UDH)
    transcript, failure = [], None
    h = BootedHandset(BUILD, "push-boot-")
    try:
        h.start(400)
        if not h.wait_log(b"idle: screen shown", 200):
            failure = "the idle screen was not shown"
        if not failure:
            h.key(LEFT_SOFT_KEY)
            if not h.wait_log(b"idle: browser started", 120):
                failure = "the left soft key did not start the browser"
        if not failure:
            state = ""
            for _ in range(180):  # the suite's services run once the application does
                state = h.control("browser state")
                if state.startswith("ok started yes"):
                    break
                time.sleep(0.5)
            transcript.append("browser state -> " + state)
            if not state.startswith("ok started yes"):
                failure = "the browser application did not start"
        if not failure:
            # The cut push first: dropped, the whole one after it names its href.
            for label, message in (("cut", cut), ("whole", whole)):
                got = h.control("modem sms " + message)
                transcript.append(f"modem sms ({label}) -> {got}")
                if not got.startswith("ok "):
                    failure = f"the modem did not take the {label} message: {got}"
                    break
                time.sleep(1)
        if not failure:
            if not h.wait_log(f"push: si href={HREF}".encode(), 90):
                failure = "the console shows no push of the indication"
        if not failure:
            log = open(h.logpath, "rb").read().decode(errors="replace")
            # The Java side's "sms: ..." line and the native push lines share the console, so a
            # push line may begin inside the other: each is looked for where it begins.
            lines = ["push: " + line.strip() for line in re.findall(r"push: ([^\r\n]*)", log)]
            transcript.extend(lines)
            answers = re.findall(r" answer (-?\d+)", log)
            if answers != ["3", "3"]:
                failure = f"the SMS layer did not take both messages: {answers}"
            elif f"push: si href={HREF}" not in lines:
                failure = "the indication's href is not the source document's"
            elif "push: si text=A push on the booted handset" not in lines:
                failure = "the indication's text is not the source document's"
            elif "push: push application/vnd.wap.sic" not in lines:
                failure = "the console does not name the pushed type"
            elif sum(1 for line in lines if line.startswith("push: si href=")) != 1:
                failure = "the cut push was not dropped"
    finally:
        h.stop(failure)
    return verdict("push_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
