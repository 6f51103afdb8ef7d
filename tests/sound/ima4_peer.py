#!/usr/bin/env python3
"""ima4_peer.py FILE CHANNELS BITS PACKETS: FILE holds PACKETS x CHANNELS ima4 packets of 34
bytes followed by the engine's decoding of them; python's audioop decodes the same packets (its
IMA ADPCM takes the high nibble first, so each byte's nibbles are swapped, and the state carries
the predictor from the channel's previous packet with the step index of the packet's header) and
the two must be equal byte for byte."""
import sys
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import audioop


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    path, channels, bits, packets = sys.argv[1], *map(int, sys.argv[2:])
    data = open(path, "rb").read()
    size = packets * channels * 34
    packed, ours = data[:size], data[size:]
    decoded = [[] for _ in range(channels)]
    predictor = [0] * channels
    for p in range(packets):
        for c in range(channels):
            packet = packed[(p * channels + c) * 34:(p * channels + c + 1) * 34]
            index = min(packet[1] & 0x7F, 88)
            codes = bytes(((b & 0xF) << 4) | (b >> 4) for b in packet[2:])
            pcm, (predictor[c], _) = audioop.adpcm2lin(codes, 2, (predictor[c], index))
            decoded[c].extend(int.from_bytes(pcm[i:i + 2], "little", signed=True)
                              for i in range(0, len(pcm), 2))
    want = bytearray()
    for n in range(packets * 64):
        for c in range(channels):
            v = decoded[c][n]
            if bits == 16:
                want += (v & 0xFFFF).to_bytes(2, "little")
            else:
                want.append(((v >> 8) + 128) & 0xFF)
    if bytes(want) != ours:
        first = next((i for i in range(min(len(want), len(ours))) if want[i] != ours[i]), None)
        print(f"differ: {len(ours)} bytes against {len(want)}, first difference at byte {first}")
        return 1
    print(f"{packets * 64} frames equal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
