#!/usr/bin/env python3
"""Writes seeds of fuzz_wap_sms: WAP pushes over SMS, a Service Indication and a Service Loading
compiled by xml2wbxml (libwbxml2-utils) behind a WSP Push PDU and a user-data header that
addresses port 2948 from 9200, one in a single message and one in two concatenated segments
(8-bit and 16-bit references), and a connectionless WSP Reply to port 9200 from the second
sender. Each message is written as the target reads it: a length byte (its top bit picks the
second sender), then the user data, header length byte first.

usage: make_sms_seeds.py OUT_DIR
"""
import os
import subprocess
import sys
import tempfile

SI = """<?xml version="1.0"?>
<!DOCTYPE si PUBLIC "-//WAPFORUM//DTD SI 1.0//EN" "http://www.wapforum.org/DTD/si.dtd">
<si><indication href="http://www.example.test/news" si-id="7@example.test"
created="2026-12-01T10:00:00Z" action="signal-high">Three new messages</indication></si>
"""
SL = """<?xml version="1.0"?>
<!DOCTYPE sl PUBLIC "-//WAPFORUM//DTD SL 1.0//EN" "http://www.wapforum.org/DTD/sl.dtd">
<sl href="http://www.example.test/mail" action="execute-low"/>
"""


def compiled(xml):
    with tempfile.TemporaryDirectory() as work:
        src, out = os.path.join(work, "in.xml"), os.path.join(work, "out.wbxml")
        with open(src, "w") as f:
            f.write(xml)
        subprocess.run(["xml2wbxml", "-o", out, src], check=True, capture_output=True)
        with open(out, "rb") as f:
            return f.read()


def push(content_type, body):
    # TID, Push, the headers' length, the content type, X-Wap-Application-Id wml.ua.
    headers = bytes([content_type, 0xAF, 0x82])
    return bytes([0x01, 0x06, len(headers)]) + headers + body


PORTS_2948 = bytes([0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0])
PORTS_9200 = bytes([0x05, 0x04, 0x23, 0xF0, 0x23, 0xF0])


def message(elements, payload, second=False):
    data = bytes([len(elements)]) + elements + payload
    assert len(data) <= 127
    return bytes([len(data) | (0x80 if second else 0)]) + data


def segments(payload, reference, wide):
    half = (len(payload) + 1) // 2
    parts = [payload[:half], payload[half:]]
    out = b""
    for i, part in enumerate(parts):
        concat = (bytes([0x08, 0x04, reference >> 8, reference & 0xFF, 2, i + 1]) if wide
                  else bytes([0x00, 0x03, reference, 2, i + 1]))
        out += message(PORTS_2948 + concat, part)
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    si = push(0xAE, compiled(SI))  # application/vnd.wap.sic
    sl = push(0xB0, compiled(SL))  # application/vnd.wap.slc
    # TID, Reply, 200 OK, the headers' length, text/vnd.wap.wml, then the deck's bytes.
    deck = b'<wml><card id="a"><p>Hi</p></card></wml>'
    reply = bytes([0x01, 0x04, 0x20, 0x01, 0x88]) + deck
    seeds = {
        "sms-si-single": message(PORTS_2948, si),
        "sms-sl-single": message(PORTS_2948, sl),
        "sms-si-two-segments": segments(si, 0x42, False),
        "sms-si-two-segments-wide": segments(si + si[-40:], 0x1234, True),
        "sms-reply-to-9200": message(PORTS_9200, reply, second=True),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"{len(seeds)} seeds in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
