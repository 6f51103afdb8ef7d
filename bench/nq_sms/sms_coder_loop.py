#!/usr/bin/env python3
"""The benchmark's peer: N two-segment 7-bit messages (the text of nq_sms_bench.cpp), each
segment made as a PDU with its concatenation element and read back to its text, by the GSM
03.40 coder of tests/browser/sms. Prints the segments' texts' total length and the CPU seconds.

usage: sms_coder_loop.py CODER_DIR N"""
import sys
import time

sys.path.insert(0, sys.argv[1])
import sms_pdu_peer_test as coder  # noqa: E402

N = int(sys.argv[2])
TEXT = ("The quick brown fox jumps over the lazy dog; " * 7)[:300]
PARTS = (TEXT[:153], TEXT[153:])


def decode(pdu):
    """The text of a 7-bit SMS-DELIVER with a user data header."""
    p = bytes.fromhex(pdu)
    _, i = coder.read_address(p, 1)
    i += 2 + 7
    udl, ud = p[i], p[i + 1:]
    h = ud[0] + 1
    hs = (h * 8 + 6) // 7
    return coder.unpack(ud[h:], udl - hs, (7 - (h * 8) % 7) % 7)


total = 0
t0 = time.process_time()
for n in range(N):
    for k, part in enumerate(PARTS):
        pdu = coder.make_deliver("+4915550199", text=part,
                                 udh=bytes([0, 3, n & 0xFF, 2, k + 1]))
        total += len(decode(pdu))
print(total, time.process_time() - t0)
