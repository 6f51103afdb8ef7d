#!/usr/bin/env python3
"""wdp_peer.py ADDRESS PORT LOG: a UDP peer for the suite's datagrams. Each datagram received is
logged as "HEX SOURCE_PORT" (one line, flushed) and answered to its source with b"peer:" and
the datagram's bytes reversed. Runs until killed; prints "ready" once it listens."""
import socket
import sys


def main():
    address, port, log = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((address, port))
    print("ready", flush=True)
    with open(log, "w") as out:
        while True:
            data, source = s.recvfrom(65535)
            out.write("%s %d\n" % (data.hex(), source[1]))
            out.flush()
            s.sendto(b"peer:" + data[::-1], source)


if __name__ == "__main__":
    main()
