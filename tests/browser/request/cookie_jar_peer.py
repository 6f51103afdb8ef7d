#!/usr/bin/env python3
"""Python's http.cookiejar (DefaultCookiePolicy) as the peer of the cookie tests.

Reads lines from stdin: "set URL<TAB>SET-COOKIE VALUE" stores the header of a response of URL,
"ask URL" prints the Cookie header the jar sends with a request of URL ("-" for none), "clear"
empties the jar."""
import email.message
import http.cookiejar
import sys
import urllib.request


class Reply:
    def __init__(self, headers):
        self._headers = headers

    def info(self):
        return self._headers


def main():
    jar = http.cookiejar.CookieJar(http.cookiejar.DefaultCookiePolicy())
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line == "clear":
            jar.clear()
        elif line.startswith("set "):
            url, value = line[4:].split("\t", 1)
            headers = email.message.Message()
            headers["Set-Cookie"] = value
            jar.extract_cookies(Reply(headers), urllib.request.Request(url))
        elif line.startswith("ask "):
            request = urllib.request.Request(line[4:])
            jar.add_cookie_header(request)
            print(request.get_header("Cookie") or "-", flush=True)


if __name__ == "__main__":
    main()
