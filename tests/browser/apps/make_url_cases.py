#!/usr/bin/env python3
"""Writes url_cases.h: how Python's urllib.parse splits a table of URLs (urlsplit for the scheme,
path and query, parse_qsl with blank values kept for the parameters, unquote_to_bytes for the
decoding), for the services' URL splitting to agree with. The suite's two differences are
applied here and stated in the test: without a query the path stays undecoded, and '+' is
kept (parse_qsl turns it into a blank). With --check, fails when the file is stale."""
import os
import sys
import urllib.parse

URLS = [
    "app:about",
    "x:a%41b?n=1&n=2&m",
    "x:a%41b",
    "http://host:80/p%20q?a=%7e&b=%zz&c=%4",
    "tel:+1555?x=a+b",
    "mailto:me@example.org?subject=hi%20there&body=",
    "rtsp://media.example/s?=v&&k&",
    "x:?",
    "x:p?a=1=2",
    "file:///a/b%2fc?q",
    "x:%e2%82%ac?e=%E2%82%AC&%41=%42",
    "wtai://wp/mc;0123?ok=%",
    "https://h/%41%?x=%%41",
]


def cbytes(b):
    return '"' + "".join(chr(c) if 32 <= c < 127 and chr(c) not in '"\\?' else "\\%03o" % c
                         for c in b) + '"'


def split(url):
    s = urllib.parse.urlsplit(url)
    rest = url[len(s.scheme) + 1:]
    has_query = "?" in rest
    raw_path = rest.split("?", 1)[0]
    # urlsplit takes a netloc apart; the suite keeps everything before the '?' as the path.
    assert raw_path == (("//" + s.netloc) if rest.startswith("//") else "") + s.path
    if not has_query:
        return s.scheme, raw_path.encode(), None, {}
    path = urllib.parse.unquote_to_bytes(raw_path)
    pairs = urllib.parse.parse_qsl(s.query.replace("+", "%2B"), keep_blank_values=True,
                                   encoding="latin-1")
    params = {}
    for name, value in pairs:
        n, v = name.encode("latin-1"), value.encode("latin-1")
        params[n] = params[n] + b", " + v if n in params else v
    return s.scheme, path, s.query.encode(), params


def render():
    out = ["// Made by make_url_cases.py from Python's urllib.parse. Do not edit.",
           "#pragma once", "",
           "struct UrlParam { const char* name; const char* value; };",
           "struct UrlCase { const char* url; const char* scheme; const char* path;",
           "                 const char* query; int param_count; UrlParam params[8]; };",
           "inline const UrlCase kUrlCases[] = {"]
    for url in URLS:
        scheme, path, query, params = split(url)
        ps = ", ".join("{%s, %s}" % (cbytes(n), cbytes(v)) for n, v in params.items())
        out.append("    {%s, %s, %s, %s, %d, {%s}}," % (
            cbytes(url.encode()), cbytes(scheme.encode()), cbytes(path),
            cbytes(query) if query is not None else "nullptr", len(params), ps))
    out.append("};")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "url_cases.h")
    text = render()
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        with open(target) as f:
            if f.read() != text:
                print("url_cases.h is stale: run make_url_cases.py", file=sys.stderr)
                return 1
        return 0
    with open(target, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
