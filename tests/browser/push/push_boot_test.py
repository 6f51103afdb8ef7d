#!/usr/bin/env python3
"""push_boot_test.py BUILD: a WAP push reaching the browser on the booted default image. The
left soft key starts the browser suite; then the modem model is handed a received short message
(`control modem sms HEX`): an SMS-DELIVER with a port element for 2948 carrying a
connectionless WSP push of a service indication that libwbxml2's xml2wbxml compiled. The
handset lists the message, its SMS layer takes it, the port-2948 push listener hands the push to
the browser's push application, and the debug console shows "push: push
application/vnd.wap.sic", "push: si href=HREF" and "push: si text=TEXT" with the source
document's href and text; both messages are taken (answer 3). A push whose
WSP PDU is cut short is dropped: the console names no second indication. Then a client
provisioning document (xml2wbxml's compilation, signed for the user PIN with Python's hmac as the
operator would) in two concatenated messages, the second first: the console names the pushed
type and "push: provisioning handed on", and the browser still answers.
"""
import hashlib
import hmac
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
SETTINGS = """<?xml version="1.0"?>
<!DOCTYPE wap-provisioningdoc PUBLIC "-//WAPFORUM//DTD PROV 1.0//EN" "http://www.wapforum.org/DTD/prov.dtd">
<wap-provisioningdoc version="1.0">
<characteristic type="PXLOGICAL">
  <parm name="PROXY-ID" value="170.187.51.3"/>
  <parm name="NAME" value="Operator"/>
  <characteristic type="PXPHYSICAL">
    <parm name="PHYSICAL-PROXY-ID" value="PROXY 1"/>
    <parm name="PXADDR" value="170.187.51.3"/>
    <parm name="PXADDRTYPE" value="IPV4"/>
    <parm name="TO-NAPID" value="BOOTNAP"/>
  </characteristic>
</characteristic>
<characteristic type="NAPDEF">
  <parm name="NAPID" value="BOOTNAP"/>
  <parm name="NAME" value="Operator GPRS"/>
  <parm name="BEARER" value="GSM-GPRS"/>
  <parm name="NAP-ADDRESS" value="internet"/>
  <parm name="NAP-ADDRTYPE" value="APN"/>
</characteristic>
</wap-provisioningdoc>
"""


def compile_xml(text, work, name):
    with open(os.path.join(work, name + ".xml"), "w") as f:
        f.write(text)
    subprocess.run(["xml2wbxml", "-o", os.path.join(work, name + ".wbxml"),
                    os.path.join(work, name + ".xml")], check=True, capture_output=True)
    return open(os.path.join(work, name + ".wbxml"), "rb").read()


def provisioning_messages(wbxml):
    """The signed document as a connectionless push (content type 0x36 with SEC=1 and the MAC,
    no application id: the browser's) cut into concatenated messages of at most 128 bytes."""
    mac = hmac.new(b"1234", wbxml, hashlib.sha1).hexdigest().upper().encode()
    value = b"\xB6\x91\x81\x92" + mac + b"\x00"
    content_type = b"\x1F" + bytes([len(value)]) + value
    pdu = bytes([0x02, 0x06, len(content_type)]) + content_type + wbxml
    parts = [pdu[i:i + 128] for i in range(0, len(pdu), 128)]
    return [sms.make_deliver("4915550199", data=part,
                             udh=UDH + bytes([0x00, 0x03, 0x42, len(parts), k + 1]))
            for k, part in enumerate(parts)]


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
        wbxml = compile_xml(SI, work, "si")
        settings = compile_xml(SETTINGS, work, "settings")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    provisioning = provisioning_messages(settings)
    if len(provisioning) < 2:
        print("FAIL: the provisioning document fits one message: no concatenation to test")
        return 1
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
        if not failure:
            at = len(open(h.logpath, "rb").read())
            for k in reversed(range(len(provisioning))):
                got = h.control("modem sms " + provisioning[k])
                transcript.append(f"modem sms (provisioning {k + 1}) -> {got}")
                if not got.startswith("ok "):
                    failure = f"the modem did not take provisioning message {k + 1}: {got}"
                    break
                time.sleep(1)
        if not failure:
            if not h.wait_log(b"push: provisioning handed on", 90):
                failure = "the provisioning document did not reach the provisioning processing"
            else:
                log = open(h.logpath, "rb").read()[at:].decode(errors="replace")
                lines = ["push: " + line.strip() for line in re.findall(r"push: ([^\r\n]*)", log)]
                transcript.extend(lines)
                if "push: push application/vnd.wap.connectivity-wbxml" not in lines:
                    failure = "the console does not name the provisioning document's type"
        if not failure:
            state = h.control("browser state")
            transcript.append("browser state -> " + state)
            if not state.startswith("ok started yes"):
                failure = "the browser does not answer after the provisioning push"
    finally:
        h.stop(failure)
    return verdict("push_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
