#!/usr/bin/env python3
"""Writes date_cases.h: dates and times as Python's email.utils and time read and write them,
for the suite's time utilities to agree with. With --check, fails when the file is stale."""
import calendar, email.utils, os, sys, time

# (text, the suite accepts it?, why the suite differs from Python when it does)
PARSE = [
    ("Sun, 06 Nov 1994 08:49:37 GMT", True, ""),
    ("Sunday, 06-Nov-94 08:49:37 GMT", True, ""),
    ("Sun Nov  6 08:49:37 1994", True, ""),
    ("Thu, 01 Jan 1970 00:00:00 GMT", True, ""),
    ("Tue, 29 Feb 2000 23:59:59 GMT", True, ""),
    ("Wed, 31 Dec 2036 12:00:00 GMT", True, ""),
    ("Mon, 15 Mar 2004 10:20:30 -0800", True, ""),
    ("Mon, 15 Mar 2004 10:20:30 +0130", True, ""),
    ("Fri, 09 Jul 2049 01:02:03 GMT", True, ""),
    ("Fri, 09 Jul 49 01:02:03 GMT", True, ""),
    ("Sat, 01 Jan 1994 00:00:00 +0000", True, ""),
    ("06 Nov 1994 08:49:37 GMT", True, ""),
    ("Sun, 06 November 1994 08:49:37 GMT", False, "only three-letter month names"),
    ("Sun, 06 nov 1994 08:49:37 GMT", False, "month names are case sensitive"),
    ("Sun, 32 Nov 1994 08:49:37 GMT", False, "day out of range"),
    ("Sun, 06 Nov 1994 24:00:00 GMT", False, "hour out of range"),
    ("Sun, 06 Nov 1994 08:49", False, "cut short"),
    ("", False, ""),
]
SECONDS = [0, 86399, 951782400, 951868800, 978307199, 1099999999, 2147483647, 4102444800,
           4107542399, 0xFFFFFFFF]
FORMAT = "%a %b %d %H:%I:%M:%S %m/%d/%y %Y %p %%"

def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'

def render():
    out = ["// Made by make_date_cases.py from Python's email.utils and time. Do not edit.",
           "#pragma once", "#include <cstdint>", "",
           "struct ParseCase { const char* text; bool suite_ok; int year, mon, mday, hour, min, sec, zone_min; const char* why; };",
           "inline const ParseCase kParseCases[] = {"]
    for text, ok, why in PARSE:
        p = email.utils.parsedate_tz(text) if text else None
        if p is None:
            out.append("    {%s, false, 0, 0, 0, 0, 0, 0, 0, %s}," % (cstr(text), cstr(why or "Python refuses it too")))
            continue
        y, mo, d, h, mi, s = p[:6]
        zone = (p[9] or 0) // 60
        out.append("    {%s, %s, %d, %d, %d, %d, %d, %d, %d, %s}," % (
            cstr(text), "true" if ok else "false", y, mo - 1, d, h, mi, s, zone, cstr(why)))
    out.append("};")
    out.append("struct TimeCase { uint32_t seconds; int year, mon, mday, hour, min, sec, wday, yday; const char* formatted; };")
    out.append("inline const char kFormat[] = %s;" % cstr(FORMAT))
    out.append("inline const TimeCase kTimeCases[] = {")
    for secs in SECONDS:
        t = time.gmtime(secs)
        assert calendar.timegm(t) == secs
        f = time.strftime(FORMAT, t)
        out.append("    {%du, %d, %d, %d, %d, %d, %d, %d, %d, %s}," % (
            secs, t.tm_year, t.tm_mon - 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
            (t.tm_wday + 1) % 7, t.tm_yday - 1, cstr(f)))
    out.append("};")
    return "\n".join(out) + "\n"

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "date_cases.h")
    text = render()
    if "--check" in sys.argv:
        with open(path) as f:
            if f.read() != text:
                sys.exit("date_cases.h differs from what Python says now")
        return
    if "--help" in sys.argv:
        print(__doc__)
        return
    with open(path, "w") as f:
        f.write(text)

if __name__ == "__main__":
    os.environ["LC_ALL"] = "C"
    main()
