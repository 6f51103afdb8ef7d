#!/usr/bin/env python3
"""An encoder and decoder of packet-multiplexer frames written apart from the handset's code.

encode: prints one line per sample frame: "NAME DLCI CR PF FRAMEHEX PAYLOADHEX".
decode FRAMEHEX...: prints "NAME DLCI CR PF PAYLOADHEX" per frame ("bad" when malformed).
frame NAME DLCI CR PF [PAYLOADHEX]: prints the one frame's hex.
"""
import sys

CONTROLS = {"SABM": 0x2F, "UA": 0x63, "DM": 0x0F, "UIH": 0xEF}
NAMES = {v: k for k, v in CONTROLS.items()}


def encode(name, dlci, cr, pf, payload=b""):
    frame = bytes([(dlci << 2) | (cr << 1) | 1, CONTROLS[name] | (0x10 if pf else 0)])
    if name == "UIH" and payload is not None and (dlci != 0 or payload):
        frame += b"\x00\x21" + payload
    return frame


def decode(frame):
    if len(frame) < 2 or not frame[0] & 1:
        return "bad"
    dlci, cr, pf = frame[0] >> 2, (frame[0] >> 1) & 1, 1 if frame[1] & 0x10 else 0
    name = NAMES.get(frame[1] & ~0x10 & 0xFF)
    if name is None:
        return "bad"
    payload = b""
    if name == "UIH" and dlci != 0:
        if len(frame) < 4 or frame[2:4] != b"\x00\x21":
            return "bad"
        payload = frame[4:]
    elif len(frame) != 2:
        return "bad"
    return f"{name} {dlci} {cr} {pf} {payload.hex() or '-'}"


def main():
    if len(sys.argv) >= 2 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    if len(sys.argv) >= 2 and sys.argv[1] == "encode":
        ping = bytes.fromhex("4500001c0001000040017cde0a0000010a000002080077fe00010000")
        samples = [
            ("SABM", 0, 1, 1, b""), ("UA", 0, 0, 1, b""), ("DM", 1, 1, 0, b""),
            ("SABM", 2, 1, 1, b""), ("UIH", 1, 1, 0, ping), ("UIH", 2, 0, 0, b"\x00\x02\x10"),
            ("UIH", 0, 1, 0, b""), ("UIH", 61, 1, 0, b"x" * 1516),
        ]
        for name, dlci, cr, pf, payload in samples:
            frame = encode(name, dlci, cr, pf, payload)
            print(name, dlci, cr, pf, frame.hex(), payload.hex() or "-")
        return 0
    if len(sys.argv) in (6, 7) and sys.argv[1] == "frame":
        payload = bytes.fromhex(sys.argv[6]) if len(sys.argv) == 7 else b""
        name, dlci, cr, pf = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
        print(encode(name, dlci, cr, pf, payload).hex())
        return 0
    if len(sys.argv) >= 2 and sys.argv[1] == "decode":
        for h in sys.argv[2:]:
            print(decode(bytes.fromhex(h)))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
