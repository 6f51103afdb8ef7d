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

The provisioning agent asks the user on the LCD: each screen is read from screenshots by its ink
(decoded with PIL), every line of the dialog and every soft-key label as wide and as high as
PIL's own FreeType rendering of the expected words in DejaVu Sans at the skin's 12 pixels
(within a pixel or two, a little more along a long line). The update's question is accepted
with the left soft key ("Yes"); the PIN dialog comes, the keypad's digits (`control key N`) show
in its field as wide as the digits (multi-tap letters would not), and three wrong PINs end in
"PIN entry failure. Phone configuration not changed." with nothing applied: `control config get
KEY` reads the document's proxy and access point as undefined, while the factory access point
still reads back. The same document pushed again and answered with the right PIN ends in
"Update complete." and its proxy, proxy address and access point read back as the document
carries them. Before the browser suite runs, `config get` says to start it.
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

try:
    import numpy as np
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    np = None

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
WIDTH, HEIGHT, BAR = 176, 220, 16
FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
PIN = "1234"
WRONG_PINS = ("9999", "5678", "4321")
PROXY, NAP, NAP_NAME, APN = "170.187.51.3", "BOOTNAP", "Operator GPRS", "internet"
HREF = "http://www.example.test/boot/in"
SI = f"""<?xml version="1.0"?>
<!DOCTYPE si PUBLIC "-//WAPFORUM//DTD SI 1.0//EN" "http://www.wapforum.org/DTD/si.dtd">
<si><indication href="{HREF}" si-id="boot@example.test" action="signal-medium">A push on the booted handset</indication></si>
"""
# Ports 2948 <- 9200 (16-bit element).
UDH = bytes.fromhex("05040B8423F0")
SETTINGS = f"""<?xml version="1.0"?>
<!DOCTYPE wap-provisioningdoc PUBLIC "-//WAPFORUM//DTD PROV 1.0//EN" "http://www.wapforum.org/DTD/prov.dtd">
<wap-provisioningdoc version="1.0">
<characteristic type="PXLOGICAL">
  <parm name="PROXY-ID" value="{PROXY}"/>
  <parm name="NAME" value="Operator"/>
  <characteristic type="PXPHYSICAL">
    <parm name="PHYSICAL-PROXY-ID" value="PROXY 1"/>
    <parm name="PXADDR" value="{PROXY}"/>
    <parm name="PXADDRTYPE" value="IPV4"/>
    <parm name="TO-NAPID" value="{NAP}"/>
  </characteristic>
</characteristic>
<characteristic type="NAPDEF">
  <parm name="NAPID" value="{NAP}"/>
  <parm name="NAME" value="{NAP_NAME}"/>
  <parm name="BEARER" value="GSM-GPRS"/>
  <parm name="NAP-ADDRESS" value="{APN}"/>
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


def provisioning_messages(wbxml, reference):
    """The signed document as a connectionless push (content type 0x36 with SEC=1 and the MAC,
    no application id: the browser's) cut into concatenated messages of at most 128 bytes under
    the concatenation reference."""
    mac = hmac.new(PIN.encode(), wbxml, hashlib.sha1).hexdigest().upper().encode()
    value = b"\xB6\x91\x81\x92" + mac + b"\x00"
    content_type = b"\x1F" + bytes([len(value)]) + value
    pdu = bytes([0x02, 0x06, len(content_type)]) + content_type + wbxml
    parts = [pdu[i:i + 128] for i in range(0, len(pdu), 128)]
    return [sms.make_deliver("4915550199", data=part,
                             udh=UDH + bytes([0x00, 0x03, reference, len(parts), k + 1]))
            for k, part in enumerate(parts)]


def peer_ink(text, size=12):
    """Width and height of the ink PIL's FreeType rendering gives the text."""
    font = ImageFont.truetype(FACE, size)
    im = Image.new("L", (400, 40), 0)
    ImageDraw.Draw(im).text((10, 10), text, font=font, fill=255)
    a = np.asarray(im) > 100
    cols, rows = np.nonzero(a.any(axis=0))[0], np.nonzero(a.any(axis=1))[0]
    return int(cols[-1] - cols[0] + 1), int(rows[-1] - rows[0] + 1)


def runs(indexes, gap):
    """Runs of indexes, split where gap or more are missing: (first, last)."""
    out = []
    for i in indexes:
        if out and i - out[-1][1] < gap:
            out[-1][1] = i
        else:
            out.append([i, i])
    return [tuple(r) for r in out]


def screen_ink(path):
    """What the screenshot shows as (lines, labels): the width and height of each line of text
    ink inside the dialog's frame, top to bottom, and the width of each label on the soft-key
    bar, left to right. Text ink is dark grey to black; the frame and the field borders are
    blue."""
    img = np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
    if img.shape != (HEIGHT, WIDTH, 3):
        return None
    ink = (img.max(axis=-1) < 128) & (img.max(axis=-1) - img.min(axis=-1) < 20)
    body = ink[3:HEIGHT - BAR - 2, 3:WIDTH - 3]
    lines = []
    for y0, y1 in runs(np.nonzero(body.any(axis=1))[0], 2):
        cols = np.nonzero(body[y0:y1 + 1].any(axis=0))[0]
        lines.append((int(cols[-1] - cols[0] + 1), int(y1 - y0 + 1)))
    bar = ink[HEIGHT - BAR + 2:HEIGHT]
    labels = [int(b - a + 1) for a, b in runs(np.nonzero(bar.any(axis=0))[0], 6)]
    return lines, labels


def near(got, want):
    """A width or height of the handset's rendering beside PIL's: a pixel or two, and a little
    more along a long line (the two round the glyphs' advances apart)."""
    return abs(got - want) <= 2 + want // 40


def shows(path, lines, labels):
    """(whether the screenshot shows the dialog of the lines and labels, what it shows)."""
    got = screen_ink(path)
    if got is None:
        return False, "no screenshot of 176x220"
    got_lines, got_labels = got
    want_lines = [peer_ink(t) for t in lines]
    want_labels = [peer_ink(t)[0] for t in labels]
    ok = (len(got_lines) == len(want_lines) and len(got_labels) == len(want_labels)
          and all(near(g[0], w[0]) and abs(g[1] - w[1]) <= 2
                  for g, w in zip(got_lines, want_lines))
          and all(near(g, w) for g, w in zip(got_labels, want_labels)))
    return ok, f"lines {got_lines} labels {got_labels}, wanted {want_lines} {want_labels}"


QUESTION = (["Your wireless provider has", "an update for your phone.",
             "Would you like to accept it?"], ["Yes", "No"])
PIN_PROMPT = ["Enter PIN to configure your", "phone.", "PIN:"]
PIN_FAILURE = (["PIN entry failure. Phone", "configuration not changed."], ["Done"])
UPDATED = (["Update complete."], ["Done"])


def push_pdu(wbxml):
    """A connectionless WSP push: transaction id, type 6, the headers' length, content type
    application/vnd.wap.sic, X-Wap-Application-Id 2 (wml.ua), then the document."""
    headers = b"\xAE\xAF\x82"
    return bytes([0x01, 0x06, len(headers)]) + headers + wbxml


def await_dialog(h, screen, what, transcript):
    """None once the LCD shows the screen (lines, labels), else what failed."""
    lines, labels = screen
    done, seen = h.await_screen(lambda path: shows(path, lines, labels))
    transcript.append(f"LCD: {what} " + ("shown" if done else "not shown: " + seen))
    return None if done else f"the LCD does not show {what}: {seen}"


def enter_pin(h, pin, transcript):
    """The PIN dialog, the PIN typed on the keypad and seen in its field, then OK."""
    failure = await_dialog(h, (PIN_PROMPT, ["OK", "Cancel"]), "the PIN dialog", transcript)
    if failure:
        return failure
    for digit in pin:
        h.key(digit, 0.3)
    failure = await_dialog(h, (PIN_PROMPT + [pin], ["OK", "Cancel"]), f"the PIN {pin} typed",
                           transcript)
    if not failure:
        h.key(LEFT_SOFT_KEY)
    return failure


def read_back(h, want, transcript):
    """None when `config get` answers each key with its wanted value, else what differs."""
    for key, value in want.items():
        answer = h.control("config get " + key)
        transcript.append(f"config get {key} -> {answer}")
        wanted = f"ok {key} {value}"
        if answer != wanted:
            return f"config get {key} answers {answer!r}, not {wanted!r}"
    return None


# The document's settings where the store keeps them (the proxy the first, the access point the
# second beside the factory one), and the factory's access point, which no push changes.
FACTORY = {"phone:napdef..0.napid": "string INTERNET"}
UNTOUCHED = {"browser:pxlogical..0.proxy-id": "undefined",
             "browser:pxlogical..0.pxphysical..0.pxaddr": "undefined",
             "phone:napdef..1.napid": "undefined", **FACTORY}
APPLIED = {"browser:pxlogical..0.proxy-id": f"string {PROXY}",
           "browser:pxlogical..0.pxphysical..0.pxaddr": f"string {PROXY}",
           "phone:napdef..1.napid": f"string {NAP}",
           "phone:napdef..1.name": f"string {NAP_NAME}",
           "phone:napdef..1.nap-address": f"string {APN}", **FACTORY}


def answer_provisioning(h, again, transcript):
    """The first push's question accepted and three wrong PINs: the failure, nothing applied.
    The same document pushed again (the messages again) and the right PIN: the update, the
    settings read back."""
    failure = await_dialog(h, QUESTION, "the update's question", transcript)
    if not failure:
        h.key(LEFT_SOFT_KEY)
        for pin in WRONG_PINS:
            failure = failure or enter_pin(h, pin, transcript)
    failure = failure or await_dialog(h, PIN_FAILURE, "the PIN failure", transcript)
    failure = failure or read_back(h, UNTOUCHED, transcript)
    if failure:
        return failure
    # The notice goes with the session's end, and the bootstrap with it (a push while one runs
    # is ignored).
    gone, _ = h.await_screen(lambda path: (not shows(path, *PIN_FAILURE)[0], ""), 60)
    if not gone:
        return "the PIN failure's notice stays on the LCD"
    time.sleep(2)
    for k, message in enumerate(again):
        got = h.control("modem sms " + message)
        transcript.append(f"modem sms (provisioning again {k + 1}) -> {got}")
        if not got.startswith("ok "):
            return f"the modem did not take the second provisioning message {k + 1}: {got}"
        time.sleep(1)
    failure = await_dialog(h, QUESTION, "the second update's question", transcript)
    if not failure:
        h.key(LEFT_SOFT_KEY)
        failure = enter_pin(h, PIN, transcript)
    failure = failure or await_dialog(h, UPDATED, "the update's result", transcript)
    return failure or read_back(h, APPLIED, transcript)


def main():
    if not shutil.which("xml2wbxml"):
        print("skipped: xml2wbxml missing (./handset setup installs libwbxml2-utils)")
        return 77
    if np is None:
        print("skipped: PIL or numpy missing (./handset setup installs python3-pil, "
              "python3-numpy)")
        return 77
    work = tempfile.mkdtemp(prefix="push-boot-")
    try:
        wbxml = compile_xml(SI, work, "si")
        settings = compile_xml(SETTINGS, work, "settings")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    provisioning = provisioning_messages(settings, 0x42)
    again = provisioning_messages(settings, 0x43)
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
            # Before the suite runs, no store answers: the verb says how to start it.
            got = h.control("config get phone:napdef..0.napid")
            transcript.append("config get (idle) -> " + got)
            if not got.startswith("error config: the browser suite is not running"):
                failure = f"config get before the browser runs answers {got!r}"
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
            failure = answer_provisioning(h, again, transcript)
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
