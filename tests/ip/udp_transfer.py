#!/usr/bin/env python3
"""A UDP transfer through an echo service, timed: BYTES in 1000-byte datagrams, numbered, at
most 8 on the way at once, each sent again when no echo came for 200 ms; every echo must come
back as it was sent.

usage: udp_transfer.py ADDRESS PORT BYTES
Prints "UDP-SECONDS S BYTES N" (the time until every datagram came back) and exits 0, or exits 1
when the transfer did not complete within 120 s.
"""
import socket
import struct
import sys
import time

SIZE, WINDOW, RESEND, LIMIT = 1000, 8, 0.2, 120


def payload(n):
    return struct.pack(">I", n) + bytes(((n + j) * 7) & 0xFF for j in range(SIZE - 4))


def transfer(address, port, total):
    """Seconds until all of total bytes came back, or None."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(RESEND)
    count = (total + SIZE - 1) // SIZE
    data = [payload(n) for n in range(count)]
    sent, done, next_n = {}, 0, 0
    start = time.time()
    while done < count:
        if time.time() - start > LIMIT:
            return None
        while len(sent) < WINDOW and next_n < count:
            s.sendto(data[next_n], (address, port))
            sent[next_n] = time.time()
            next_n += 1
        try:
            back, _ = s.recvfrom(2048)
        except socket.timeout:
            now = time.time()
            for n, at in list(sent.items()):
                if now - at >= RESEND:
                    s.sendto(data[n], (address, port))
                    sent[n] = now
            continue
        if len(back) >= 4:
            n = struct.unpack(">I", back[:4])[0]
            if n in sent and back == data[n]:
                del sent[n]
                done += 1
    return time.time() - start


def main():
    if len(sys.argv) != 4 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    total = int(sys.argv[3])
    seconds = transfer(sys.argv[1], int(sys.argv[2]), total)
    if seconds is None:
        print("UDP-INCOMPLETE")
        return 1
    print("UDP-SECONDS %.3f BYTES %d" % (seconds, total), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
