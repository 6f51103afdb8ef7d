#!/usr/bin/env python3
"""browse sms against a GSM 03.40 / 03.38 coder written here from the standard: every
SMS-SUBMIT PDU that `browse sms encode` writes is decoded here to the same number, header and
text (7-bit, 8-bit, UCS2, two and three segments, port elements), and SMS-DELIVER PDUs made here
decode through `browse sms decode` to the same fields.

usage: sms_pdu_peer_test.py BROWSE"""
import os
import subprocess
import sys
import tempfile
import time

BASIC = ("@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\x1bÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
         "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà")
EXT = {0x0A: "\f", 0x14: "^", 0x28: "{", 0x29: "}", 0x2F: "\\", 0x3C: "[", 0x3D: "~",
       0x3E: "]", 0x40: "|", 0x65: "€"}
EXT_REV = {v: k for k, v in EXT.items()}
assert len(BASIC) == 128


def septets_of(text):
    out = []
    for ch in text:
        if ch in EXT_REV:
            out += [0x1B, EXT_REV[ch]]
        else:
            out.append(BASIC.index(ch))
    return out


def pack(septets, fill):
    bits = 0
    nbits = fill
    value = 0
    for s in septets:
        value |= s << nbits
        nbits += 7
    return value.to_bytes((nbits + 7) // 8, "little") if nbits else b""


def unpack(data, count, fill):
    value = int.from_bytes(data, "little")
    out, i = "", 0
    while i < count:
        s = (value >> (fill + 7 * i)) & 0x7F
        if s == 0x1B and i + 1 < count:
            i += 1
            out += EXT[(value >> (fill + 7 * i)) & 0x7F]
        else:
            out += BASIC[s]
        i += 1
    return out


def semi_octets(digits):
    if len(digits) % 2:
        digits += "F"
    return bytes(int(digits[i + 1] + digits[i], 16) for i in range(0, len(digits), 2))


def address_bytes(number):
    ton = 0x91 if number.startswith("+") else 0x81
    digits = number.lstrip("+")
    return bytes([len(digits), ton]) + semi_octets(digits)


def read_address(p, i):
    n, ton = p[i], p[i + 1]
    raw = p[i + 2:i + 2 + (n + 1) // 2]
    digits = "".join(f"{b & 15:X}{b >> 4:X}" for b in raw)[:n]
    return ("+" if ton & 0x70 == 0x10 else "") + digits, i + 2 + (n + 1) // 2


def decode_submit(pdu):
    """The destination, user data header (raw), body and concatenation of an SMS-SUBMIT."""
    p = bytes.fromhex(pdu)
    first = p[0]
    assert first & 3 == 1, "not an SMS-SUBMIT"
    number, i = read_address(p, 2)
    pid, dcs = p[i], p[i + 1]
    i += 2
    vpf = (first >> 3) & 3
    i += {0: 0, 2: 1, 1: 7, 3: 7}[vpf]
    udl = p[i]
    ud = p[i + 1:]
    header = b""
    if first & 0x40:
        header = ud[1:1 + ud[0]]
    h = len(header) + 1 if first & 0x40 else 0
    coding = (dcs >> 2) & 3
    if coding == 0:
        assert len(ud) == (udl * 7 + 7) // 8, "user data length and octets differ"
        hs = (h * 8 + 6) // 7
        fill = (7 - (h * 8) % 7) % 7 if h else 0
        body = unpack(ud[h:], udl - hs, fill)
    elif coding == 1:
        assert len(ud) == udl
        body = ud[h:]
    else:
        assert len(ud) == udl
        body = ud[h:].decode("utf-16-be")
    concat = None
    rest = b""
    j = 0
    while j < len(header):
        iei, ln = header[j], header[j + 1]
        if iei == 0:
            concat = (header[j + 2], header[j + 3], header[j + 4])
        elif iei == 8:
            concat = (header[j + 2] << 8 | header[j + 3], header[j + 4], header[j + 5])
        else:
            rest += header[j:j + 2 + ln]
        j += 2 + ln
    return {"to": number, "pid": pid, "dcs": dcs, "udh": rest.hex().upper(), "body": body,
            "concat": concat}


def make_deliver(sender, text=None, data=None, ucs2=False, udh=b""):
    dcs = 0x04 if data is not None else 0x08 if ucs2 else 0x00
    first = 0x04 | (0x40 if udh else 0)
    t = time.gmtime()  # now: partial messages older than 48 hours are dropped
    stamp = [t.tm_year % 100, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0]
    head = bytes([first]) + address_bytes(sender) + bytes([0, dcs]) + bytes(
        (v % 10) << 4 | (v // 10) for v in stamp)
    h = len(udh) + 1 if udh else 0
    hb = bytes([len(udh)]) + udh if udh else b""
    if data is not None:
        ud = hb + data
        udl = len(ud)
    elif ucs2:
        ud = hb + text.encode("utf-16-be")
        udl = len(ud)
    else:
        sept = septets_of(text)
        fill = (7 - (h * 8) % 7) % 7 if h else 0
        ud = hb + pack(sept, fill)
        udl = ((h * 8 + 6) // 7 if h else 0) + len(sept)
    return (head + bytes([udl]) + ud).hex().upper()


def run(browse, *args):
    r = subprocess.run([browse, "sms", *args], capture_output=True, text=True)
    return r.returncode, r.stdout


def main():
    browse = sys.argv[1]
    failures = []

    def check(what, got, want):
        if got != want:
            failures.append(f"{what}: got {got!r}, want {want!r}")

    long7 = "".join(chr(ord("a") + i % 26) for i in range(310)) + "€[]"
    cases = [
        ("7-bit", [], "Hello, World!", 1),
        ("7-bit 160", [], "x" * 160, 1),
        ("7-bit two segments", [], "y" * 161, 2),
        ("7-bit three with escapes", [], long7, 3),
        ("UCS2", ["--ucs2"], "Привет, мир", 1),
        ("UCS2 two segments", [], "Ж" * 71, 2),
        ("8-bit", ["--8bit"], "binary body", 1),
        ("8-bit ports three segments", ["--8bit", "--udh", "05040B8423F0"], "z" * 300, 3),
        ("7-bit with a port element", ["--udh", "0504C34FC002"], "port " * 40, 2),
    ]
    for name, extra, text, segments in cases:
        rc, out = run(browse, "encode", *extra, "--to", "+4915112345678", text)
        check(f"{name} exit", rc, 0)
        pdus = out.split()
        check(f"{name} segments", len(pdus), segments)
        refs = set()
        joined = "" if "--8bit" not in extra else b""
        for k, pdu in enumerate(pdus):
            d = decode_submit(pdu)
            check(f"{name} number", d["to"], "+4915112345678")
            wanted_udh = extra[extra.index("--udh") + 1] if "--udh" in extra else ""
            check(f"{name} header {k}", d["udh"], wanted_udh)
            if segments > 1:
                check(f"{name} concat {k}", d["concat"][1:], (segments, k + 1))
                refs.add(d["concat"][0])
            else:
                check(f"{name} no concat", d["concat"], None)
            joined += d["body"]
        if segments > 1:
            check(f"{name} one reference", len(refs), 1)
        want = text.encode() if "--8bit" in extra else text
        check(f"{name} text", joined, want)

    rc, _ = run(browse, "encode", "--to", "12+34", "x")
    check("a number with '+' inside is refused", rc, 1)
    rc, _ = run(browse, "encode", "--udh", "0003010201", "--to", "1234", "x")
    check("a caller's concatenation element is refused", rc, 1)

    delivers = [
        (make_deliver("+15555215554", text="hellohello"),
         ["type deliver", "from +15555215554", "dcs 7bit", "text hellohello"]),
        (make_deliver("1234", text="{€}"), ["type deliver", "from 1234", "dcs 7bit", "text {€}"]),
        (make_deliver("1234", text="Grüße, Ωμέγα", ucs2=True),
         ["type deliver", "from 1234", "dcs ucs2", "text Grüße, Ωμέγα"]),
        (make_deliver("1234", data=b"\x01\x02\xff", udh=bytes.fromhex("05040B8423F0")),
         ["type deliver", "from 1234", "dcs 8bit", "udh 05040B8423F0", "data 0102FF"]),
        (make_deliver("1234", text="second", udh=bytes.fromhex("0003AB0302")),
         ["type deliver", "from 1234", "dcs 7bit", "concat 171 3 2", "text second"]),
    ]
    for pdu, want in delivers:
        rc, out = run(browse, "decode", pdu)
        check(f"decode {pdu} exit", rc, 0)
        check(f"decode {pdu}", out.splitlines(), want)
    rc, out = run(browse, "decode", make_deliver("1234", text="x")[:-2])
    check("a cut PDU is refused", (rc, out.strip()), (1, "refused"))

    # Out of order with a duplicate: delivered once, whole.
    long = "The quick brown fox jumps over the lazy dog. " * 8
    parts = [long[i:i + 153] for i in range(0, len(long), 153)]
    segs = [make_deliver("+4917", text=p, udh=bytes([0, 3, 0x5A, len(parts), k + 1]))
            for k, p in enumerate(parts)]
    order = [segs[2], segs[0], segs[2], segs[1]]
    rc, out = run(browse, "receive", "--smsc", "+491", *order)
    check("receive exit", rc, 0)
    check("receive", out.splitlines(), [f"delivered browse {long}", "pending 0"])
    # The fragment store between runs.
    with tempfile.TemporaryDirectory() as root:
        rc, out = run(browse, "receive", "--root", root, segs[1])
        check("first run", out.splitlines(), ["pending 1"])
        rc, out = run(browse, "receive", "--root", root, segs[0])
        check("second run", out.splitlines(), ["pending 1"])
        rc, out = run(browse, "receive", "--root", root, segs[2])
        check("third run", out.splitlines(), [f"delivered browse {long}", "pending 0"])
        check("store kept", sorted(os.listdir(root)), ["gsmfrags-master.ind", "gsmfrags.db"])
    rc, out = run(browse, "receive", make_deliver("1234", text="x")[:-2])
    check("a cut PDU is not taken", (rc, out.splitlines()), (1, ["pending 0"]))

    for f in failures:
        print(f)
    print(f"{len(cases)} encodings, {len(delivers)} decodings: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
