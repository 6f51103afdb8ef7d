#!/usr/bin/env python3
"""A decoder of USB descriptors written apart from the handset's code, printing them as
`lsusb -v` lays them out.

usage: usb_descriptors.py DEVICEHEX CONFIGHEX [INDEX=STRINGHEX ...]
Exits 1 with a message when a descriptor is malformed (lengths, totals, counts, string
indexes that name no string).
"""
import struct
import sys

CLASSES = {2: "Communications", 8: "Mass Storage", 10: "CDC Data"}
CDC_SUBCLASSES = {2: "Abstract (modem)", 6: "Ethernet Networking", 11: "OBEX"}
TYPES = {0: "Control", 1: "Isochronous", 2: "Bulk", 3: "Interrupt"}


class Bad(Exception):
    pass


def string(strings, index):
    if index == 0:
        return ""
    if index not in strings:
        raise Bad(f"string {index} is not there")
    d = strings[index]
    if len(d) < 2 or d[0] != len(d) or d[1] != 3 or len(d) % 2:
        raise Bad(f"string {index} is malformed")
    return d[2:].decode("utf-16-le")


def device(d, strings, out):
    if len(d) != 18 or d[0] != 18 or d[1] != 1:
        raise Bad("device descriptor")
    (bcd, cls, sub, proto, mps, vid, pid, rel, im, ip, isn, ncfg) = struct.unpack(
        "<HBBBBHHHBBBB", d[2:])
    out.append("Device Descriptor:")
    out.append(f"  bcdUSB              {bcd >> 8}.{bcd & 0xFF:02x}")
    out.append(f"  bDeviceClass        {cls:5d} {CLASSES.get(cls, '')}".rstrip())
    out.append(f"  bMaxPacketSize0     {mps:5d}")
    out.append(f"  idVendor           0x{vid:04x}")
    out.append(f"  idProduct          0x{pid:04x}")
    out.append(f"  bcdDevice           {rel >> 8}.{rel & 0xFF:02x}")
    out.append(f"  iManufacturer       {im:5d} {string(strings, im)}")
    out.append(f"  iProduct            {ip:5d} {string(strings, ip)}")
    out.append(f"  iSerial             {isn:5d} {string(strings, isn)}")
    out.append(f"  bNumConfigurations  {ncfg:5d}")


def class_specific(d, strings, out):
    sub = d[2]
    if sub == 0x00 and len(d) == 5:
        out.append(f"      CDC Header:\n        bcdCDC               {d[4]}.{d[3]:02x}")
    elif sub == 0x01 and len(d) == 5:
        out.append(f"      CDC Call Management:\n        bmCapabilities       0x{d[3]:02x}\n"
                   f"        bDataInterface      {d[4]:5d}")
    elif sub == 0x02 and len(d) == 4:
        out.append(f"      CDC ACM:\n        bmCapabilities       0x{d[3]:02x}")
    elif sub == 0x06 and len(d) >= 5:
        out.append(f"      CDC Union:\n        bMasterInterface    {d[3]:5d}\n"
                   f"        bSlaveInterface     {d[4]:5d}")
    elif sub == 0x0F and len(d) == 13:
        mac, stats, seg, filters, power = struct.unpack("<BIHHB", d[3:])
        out.append(f"      CDC Ethernet:\n        iMacAddress         {mac:5d} "
                   f"{string(strings, mac)}\n        wMaxSegmentSize     {seg:5d}")
    elif sub == 0x15 and len(d) == 5:
        out.append(f"      CDC OBEX:\n        bcdVersion           {d[4]}.{d[3]:02x}")
    else:
        raise Bad(f"class descriptor subtype 0x{sub:02x} of length {len(d)}")


def configuration(c, strings, out):
    if len(c) < 9 or c[0] != 9 or c[1] != 2:
        raise Bad("configuration descriptor")
    total, nif, value, istr, attrs, power = struct.unpack("<HBBBBB", c[2:9])
    if total != len(c):
        raise Bad(f"wTotalLength {total}, {len(c)} bytes")
    out.append("  Configuration Descriptor:")
    out.append(f"    wTotalLength       0x{total:04x}")
    out.append(f"    bNumInterfaces     {nif:5d}")
    out.append(f"    bConfigurationValue {value:4d}")
    out.append(f"    iConfiguration     {istr:5d} {string(strings, istr)}")
    out.append(f"    bmAttributes        0x{attrs:02x}")
    out.append(f"    MaxPower           {2 * power:5d}mA")
    at, numbers, endpoints_due = 9, set(), 0
    while at < len(c):
        n, kind = c[at], c[at + 1] if at + 1 < len(c) else -1
        if n < 2 or at + n > len(c):
            raise Bad(f"descriptor at {at} of length {n}")
        d = c[at:at + n]
        if kind == 4:
            if endpoints_due:
                raise Bad(f"{endpoints_due} endpoints missing before offset {at}")
            if n != 9:
                raise Bad("interface descriptor")
            number, alt, neps, cls, sub, proto, istr = d[2:9]
            numbers.add(number)
            endpoints_due = neps
            out.append("    Interface Descriptor:")
            out.append(f"      bInterfaceNumber   {number:5d}")
            out.append(f"      bAlternateSetting  {alt:5d}")
            out.append(f"      bNumEndpoints      {neps:5d}")
            name = CDC_SUBCLASSES.get(sub, "") if cls == 2 else CLASSES.get(cls, "")
            out.append(f"      bInterfaceClass    {cls:5d} {CLASSES.get(cls, '')}".rstrip())
            out.append(f"      bInterfaceSubClass {sub:5d} {name if cls == 2 else ''}".rstrip())
            out.append(f"      bInterfaceProtocol {proto:5d}")
            out.append(f"      iInterface         {istr:5d} {string(strings, istr)}")
        elif kind == 5:
            if n != 7 or not endpoints_due:
                raise Bad(f"endpoint descriptor at {at}")
            endpoints_due -= 1
            address, attributes, size, interval = struct.unpack("<BBHB", d[2:])
            out.append("      Endpoint Descriptor:")
            direction = "IN" if address & 0x80 else "OUT"
            out.append(f"        bEndpointAddress     0x{address:02x}  EP {address & 15} {direction}")
            out.append(f"        Transfer Type        {TYPES[attributes & 3]}")
            out.append(f"        wMaxPacketSize     0x{size:04x}  1x {size} bytes")
            out.append(f"        bInterval          {interval:5d}")
        elif kind == 0x24:
            class_specific(d, strings, out)
        else:
            raise Bad(f"descriptor type 0x{kind:02x} at {at}")
        at += n
    if endpoints_due:
        raise Bad(f"{endpoints_due} endpoints missing at the end")
    if len(numbers) != nif:
        raise Bad(f"bNumInterfaces {nif}, {len(numbers)} interfaces")


def main():
    if len(sys.argv) >= 2 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    strings = {}
    for arg in sys.argv[3:]:
        index, value = arg.split("=")
        strings[int(index)] = bytes.fromhex(value)
    out = []
    try:
        device(bytes.fromhex(sys.argv[1]), strings, out)
        configuration(bytes.fromhex(sys.argv[2]), strings, out)
    except (Bad, struct.error, KeyError) as e:
        print(f"bad descriptors: {e}", file=sys.stderr)
        return 1
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
