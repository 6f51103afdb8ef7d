#!/usr/bin/env python3
"""bank_check.py MKBANK: writes WAV samples with python's wave module and a description, runs
mkbank, and reads the bank back with a reader of its own: the "IREZ" chain, "BANK" and "VERS",
the sample resources' header and data, "csnd" expanded by an LZSS decoder and the delta methods
written here, "esnd" descrambled with the engine's running key; then mkbank's refusals."""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

SEED, K1, K2 = 0x3B71, 0x6E2D, 0x1F93


def lzss(data, size):
    out = bytearray()
    i = 0
    while i < len(data) and len(out) < size:
        flags = data[i]
        i += 1
        for bit in range(8):
            if i >= len(data) or len(out) >= size:
                break
            if flags >> bit & 1:
                out.append(data[i])
                i += 1
                continue
            if i + 2 > len(data):
                return bytes(out)
            w = data[i] << 8 | data[i + 1]
            i += 2
            src = len(out) - 4096 + (w & 0xFFF)
            assert src >= 0, "reference before the start"
            for _ in range((w >> 12) + 3):
                if len(out) >= size:
                    break
                out.append(out[src])
                src += 1
    return bytes(out) + bytes(size - len(out))


def undelta(data, method):
    b = bytearray(data)
    if method in (0, 1):
        stride = 1 if method == 0 else 2
        for i in range(stride, len(b)):
            b[i] = (b[i] + b[i - stride]) & 0xFF
    elif method in (2, 3):
        stride = 1 if method == 2 else 2
        n = len(b) // 2
        v = list(struct.unpack("<%dh" % n, bytes(b[:2 * n])))
        for i in range(stride, n):
            v[i] = (v[i] + v[i - stride] + 32768) % 65536 - 32768
        b[:2 * n] = struct.pack("<%dh" % n, *v)
    return bytes(b)


def descramble(data):
    state, out = SEED, bytearray()
    for c in data:
        out.append(c ^ (state >> 8 & 0xFF))
        state = ((c + state) * K1 + K2) & 0xFFFF
    return bytes(out)


def read_bank(path):
    d = open(path, "rb").read()
    assert d[:4] == b"IREZ", "magic"
    count = struct.unpack(">i", d[8:12])[0]
    res, at = {}, 12
    for _ in range(count):
        nxt, rtype, rid, nlen = struct.unpack(">I4siB", d[at:at + 13])
        assert nxt != 0xFFFFFFFF
        name = d[at + 13:at + 13 + nlen].decode()
        dlen = struct.unpack(">I", d[at + 13 + nlen:at + 17 + nlen])[0]
        body = d[at + 17 + nlen:at + 17 + nlen + dlen]
        assert len(body) == dlen, "data inside the file"
        res[(rtype.decode(), rid)] = (name, body)
        assert nxt > at
        at = nxt
    assert at == len(d), "the last entry names the file's end"
    return res


def write_wav(path, rate, channels, width, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(frames)


def sample_of(body):
    fmt = struct.unpack(">H", body[:2])[0]
    h = body[2:126]
    codec, rate, frames, nbytes, ls, le = struct.unpack(">4sIIIII", h[:24])
    root, channels, bits = struct.unpack(">HHH", h[24:30])
    return fmt, codec, rate >> 16, frames, nbytes, ls, le, root, channels, bits, body[126:]


def main():
    mkbank = sys.argv[1]
    failures = 0
    passed = 0

    def check(what, ok):
        nonlocal failures, passed
        passed += 1 if ok else 0
        if not ok:
            failures += 1
            print("FAILED:", what)

    with tempfile.TemporaryDirectory() as tmp:
        sine16 = b"".join(struct.pack("<h", int(20000 * math.sin(2 * math.pi * n / 40)))
                          for n in range(4001))
        stereo16 = b"".join(struct.pack("<hh", n * 7 % 30000 - 15000, -n * 3 % 20000)
                            for n in range(3000))
        ramp8 = bytes((n * 5) & 0xFF for n in range(5000))
        stereo8 = bytes((n * 3 + (n & 1) * 100) & 0xFF for n in range(6000))
        write_wav(os.path.join(tmp, "sine.wav"), 22050, 1, 2, sine16)
        write_wav(os.path.join(tmp, "st16.wav"), 16000, 2, 2, stereo16)
        write_wav(os.path.join(tmp, "ramp8.wav"), 11025, 1, 1, ramp8)
        write_wav(os.path.join(tmp, "st8.wav"), 8000, 2, 1, stereo8)
        desc = os.path.join(tmp, "bank.txt")
        with open(desc, "w") as f:
            f.write('# test bank\nbank 42 "Test bank" "second text"\nversion 2 5 9\n'
                    'sample 1 sine.wav root 69 loop 40 4000 name "Sine"\n'
                    "sample 2 sine.wav compress\nsample 3 st16.wav compress\n"
                    "sample 4 ramp8.wav compress\nsample 5 st8.wav compress\n"
                    'sample 6 sine.wav scramble name "Hidden"\n'
                    'instrument 7 1 root 69 pan -20 name "Lead"\n')
        out = os.path.join(tmp, "bank.irez")
        r = subprocess.run([mkbank, desc, out], capture_output=True, text=True)
        check("mkbank ran: " + r.stderr, r.returncode == 0)
        if r.returncode:
            return 1
        res = read_bank(out)
        name, body = res[("BANK", 0)]
        check("BANK", body == struct.pack(">I", 42) + b"Test bank\0second text\0")
        check("VERS", res[("VERS", 0)][1] == struct.pack(">3H", 2, 5, 9))
        inst = res[("INST", 7)]
        check("INST", inst[0] == "Lead" and inst[1][:5] == struct.pack(">HHb", 1, 69, -20))

        def be16(le_bytes):
            n = len(le_bytes) // 2
            return struct.pack(">%dh" % n, *struct.unpack("<%dh" % n, le_bytes))

        plain = res[("snd ", 1)]
        s = sample_of(plain[1])
        check("plain sample header", plain[0] == "Sine" and s[:10] ==
              (3, b"none", 22050, 4001, 8002, 40, 4000, 69, 1, 16))
        check("plain sample data", s[10] == be16(sine16))
        cases = [(2, 2, sine16, 1, 16, 22050), (3, 3, stereo16, 2, 16, 16000),
                 (4, 0, ramp8, 1, 8, 11025), (5, 1, stereo8, 2, 8, 8000)]
        for rid, method, pcm, channels, bits, rate in cases:
            packed = res[("csnd", rid)][1]
            size = int.from_bytes(packed[1:4], "big")
            check(f"csnd {rid} method", packed[0] == method)
            check(f"csnd {rid} is smaller", len(packed) < size)
            body = undelta(lzss(packed[4:], size), method)
            s = sample_of(body)
            data = be16(pcm) if bits == 16 else pcm
            check(f"csnd {rid} header", s[2] == rate and s[8] == channels and s[9] == bits)
            check(f"csnd {rid} data", s[10] == data)
        hidden = res[("esnd", 6)]
        check("esnd differs from the plain form", hidden[1] != plain[1][:len(hidden[1])])
        s = sample_of(descramble(hidden[1]))
        check("esnd descrambled", hidden[0] == "Hidden" and s[10] == be16(sine16))

        # Refusals: each description fails with its line named and writes nothing.
        bad = ["sample 1 missing.wav", "sample 1 sine.wav loop 10 5", "sample 1 sine.wav loop 0 5000",
               "sample 1 sine.wav compress scramble", "version 1 2", "bank x y", "tune 1",
               'bank 1 "open', "instrument 1 2 pan 99", "sample 1 sine.wav root 200"]
        for i, line in enumerate(bad):
            with open(desc, "w") as f:
                f.write("# line 1\n" + line + "\n")
            target = os.path.join(tmp, f"bad{i}.irez")
            r = subprocess.run([mkbank, desc, target], capture_output=True, text=True)
            check(f"refused: {line}", r.returncode == 1 and ":2:" in r.stderr and
                  not os.path.exists(target))
        r = subprocess.run([mkbank, "--help"], capture_output=True, text=True)
        check("--help", r.returncode == 0 and "usage: mkbank" in r.stdout)
    print(f"{passed} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
