#!/usr/bin/env python3
"""LZRW1 as published (one hash of three bytes, one candidate, 16-item groups behind a 16-bit
control word, copies of 3-16 bytes from 1-4095 back), with the 4 flag bytes of the suite's
blocks. 'compress IN OUT' writes the block (exit 2 when it would be longer than IN);
'decompress IN OUT' expands one."""
import sys


def compress(src):
    n = len(src)
    table = [None] * 4096
    out = bytearray(b'\0\0\0\0')
    control_at = len(out)
    out += b'\0\0'
    control = bits = 0
    p = 0
    while True:
        if len(out) > n:
            return None
        unroll = 16
        if p >= n - 256:
            unroll = 1
            if p == n:
                break
        for _ in range(unroll):
            copied = False
            if p < n - 16:
                h = ((40543 * ((((src[p] << 4) ^ src[p + 1]) << 4) ^ src[p + 2])) >> 4) & 0xFFF
                cand = table[h]
                table[h] = p
                if cand is not None and 0 < p - cand <= 4095 and src[cand:cand + 3] == src[p:p + 3]:
                    length = 3
                    while length < 16 and src[cand + length] == src[p + length]:
                        length += 1
                    off = p - cand
                    out += bytes([((off & 0xF00) >> 4) | (length - 1), off & 0xFF])
                    p += length
                    control = (control >> 1) | 0x8000
                    copied = True
            if not copied:
                out.append(src[p])
                p += 1
                control >>= 1
            bits += 1
        if bits == 16:
            out[control_at:control_at + 2] = bytes([control & 0xFF, control >> 8])
            control_at = len(out)
            out += b'\0\0'
            control = bits = 0
    control >>= 16 - bits
    out[control_at:control_at + 2] = bytes([control & 0xFF, control >> 8])
    if control_at + 2 == len(out):
        del out[-2:]
    return None if len(out) > n else bytes(out)


def decompress(block):
    out = bytearray()
    p, bits, control = 4, 0, 0
    while p < len(block):
        if bits == 0:
            control = block[p] | block[p + 1] << 8
            p += 2
            bits = 16
            if p == len(block):
                break
        if control & 1:
            off = (block[p] & 0xF0) << 4 | block[p + 1]
            length = 1 + (block[p] & 0x0F)
            p += 2
            if off == 0 or off > len(out):
                raise ValueError('copy before the start')
            for _ in range(length):
                out.append(out[-off])
        else:
            out.append(block[p])
            p += 1
        control >>= 1
        bits -= 1
    return bytes(out)


def main():
    mode, src, dst = sys.argv[1:4]
    data = open(src, 'rb').read()
    result = compress(data) if mode == 'compress' else decompress(data)
    if result is None:
        return 2
    open(dst, 'wb').write(result)
    return 0


if __name__ == '__main__':
    sys.exit(main())
