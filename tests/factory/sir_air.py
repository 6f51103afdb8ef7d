"""Frames on the infrared air at SIR speed: each between BOF (C0) and EOF (C1) bytes, with 7D
escapes and the link's 16-bit frame check at its end."""


def fcs16(data):
    """The infrared link's frame check: CRC-16 (reflected 0x8408, from 0xFFFF, complemented)."""
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def sir_wrap(frame):
    """The frame as a peer puts it on the air: ten BOFs, the escaped frame and FCS, an EOF."""
    body = frame + fcs16(frame).to_bytes(2, "little")
    out = bytearray(b"\xc0" * 10)
    for b in body:
        out += bytes([0x7D, b ^ 0x20]) if b in (0xC0, 0xC1, 0x7D) else bytes([b])
    return bytes(out + b"\xc1")


def sir_frames(air):
    """The frames on the infrared air as (frame without its FCS, whether the FCS holds)."""
    frames, frame, inside, escaped = [], bytearray(), False, False
    for b in air:
        if b == 0xC0:
            frame, inside, escaped = bytearray(), True, False
        elif b == 0xC1 and inside:
            ok = len(frame) >= 2 and fcs16(frame[:-2]) == int.from_bytes(frame[-2:], "little")
            frames.append((bytes(frame[:-2]), ok))
            inside = False
        elif inside and b == 0x7D:
            escaped = True
        elif inside:
            frame.append(b ^ 0x20 if escaped else b)
            escaped = False
    return frames
