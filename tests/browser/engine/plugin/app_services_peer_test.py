#!/usr/bin/env python3
"""Objects played by plug-in services in the browser application (browse deck --app).

A WML deck compiled by kannel's wml_tester holds an object of the build's test service type
(application/x-test-box, 40 x 30) and a background sound (a WAV made by Debian's sox, volume
"low", loop 3), served by a Python http.server on 127.0.0.1. The application shows the deck
through the engine's own display road; once the objects' data came, the card is laid out
again and shown, which starts its instances: both objects run (T plugin TYPE 3), the sound
plays once with volume 0x4000 and 2 repeats (T audio 16384 2), and the service's green view
covers exactly a 40 x 30 box on the screen (read back with ImageMagick). Each object is asked
for once. With "browser:disable.sound" set the sound is neither fetched nor played; with
"browser:disable.objects" nothing is fetched and no green is on the screen.

usage: app_services_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

BROWSE = sys.argv[1]
KANNEL = "/usr/lib/kannel/test/wml_tester"
SOX = "/usr/bin/sox"
CONVERT = "/usr/bin/convert"
W, H = 176, 208
GREEN = (0, 192, 0)  # the test service's inline view

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="Services"><p>Before
<object data="thing.box" type="application/x-test-box" width="40" height="30">Box</object>
<object data="tune.wav" type="audio/x-wav">Tune<param name="background" value="true"/><param name="volume" value="low"/><param name="loop" value="3"/></object>
after</p></card></wml>
"""

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def green_box(png):
    """The bounding box (x0, y0, x1, y1) of the screen's pixels in the service's colour and
    their count, or None."""
    rgb = subprocess.run([CONVERT, png, "-depth", "8", "rgb:-"], capture_output=True).stdout
    if len(rgb) != W * H * 3:
        return None, 0
    pts = [(i % W, i // W) for i in range(W * H)
           if all(abs(a - b) <= 40 for a, b in zip(rgb[3 * i:3 * i + 3], GREEN))]
    if not pts:
        return None, 0
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return (min(xs), min(ys), max(xs), max(ys)), len(pts)


def run(url, work, asked, *extra):
    asked.clear()
    png = os.path.join(work, "app.png")
    if os.path.exists(png):
        os.remove(png)
    out = subprocess.run([BROWSE, "deck", url, "--app", "--out", png] + list(extra), capture_output=True,
                         text=True, timeout=120)
    check(out.returncode == 0, f"browse deck --app {extra}: exit {out.returncode}: {out.stderr.strip()[:300]}")
    check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr,
          f"sanitizer: {out.stderr[:300]}")
    lines = [line[2:] for line in out.stdout.splitlines() if line.startswith("T ")]
    return lines, png


def main():
    for tool in (KANNEL, SOX, CONVERT):
        if not os.path.exists(tool):
            print(f"FAIL: {tool} missing (./handset setup installs it)")
            return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    asked = []
    try:
        with open(os.path.join(work, "deck.wml"), "w") as f:
            f.write(DECK)
        subprocess.run([KANNEL, "-b", "-f", os.path.join(work, "deck.wmlc"), os.path.join(work, "deck.wml")],
                       check=True, capture_output=True)
        subprocess.run([SOX, "-n", "-r", "8000", "-c", "1", "-b", "16", os.path.join(work, "tune.wav"),
                        "synth", "0.2", "sine", "440"], check=True, capture_output=True)
        with open(os.path.join(work, "thing.box"), "wb") as f:
            f.write(b"\x01\x02box bytes")

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".box": "application/x-test-box",
                              ".wav": "audio/x-wav", "": "text/plain"}

            def log_request(self, code="-", size="-"):
                asked.append(self.path)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = f"http://127.0.0.1:{server.server_address[1]}/deck.wmlc"

        lines, png = run(url, work, asked)
        plugins = [l for l in lines if l.startswith("plugin ")]
        check(plugins == ["plugin application/x-test-box 3", "plugin audio/x-wav 3"], f"the objects: {plugins}")
        audio = [l for l in lines if l.startswith("audio ")]
        check(audio == ["audio 16384 2"], f"the sound shown with the page, volume low and loop 3: {audio}")
        check(asked.count("/thing.box") == 1 and asked.count("/tune.wav") == 1, f"each object asked once: {asked}")
        box, count = green_box(png)
        check(box is not None and box[2] - box[0] + 1 == 40 and box[3] - box[1] + 1 == 30 and count == 40 * 30,
              f"the service's view on the screen: box {box}, {count} pixels (40 x 30 wanted)")

        lines, png = run(url, work, asked, "--set", "browser:disable.sound=1")
        check(not [l for l in lines if l.startswith("audio ")], f"no sound while disabled: {lines}")
        check("/tune.wav" not in asked and "/thing.box" in asked, f"asked while sound is off: {asked}")
        check("plugin application/x-test-box 3" in lines, f"the box runs without sound: {lines}")

        lines, png = run(url, work, asked, "--set", "browser:disable.objects=1")
        check(not [l for l in lines if l.startswith("audio ")], f"no sound while objects are off: {lines}")
        check(not [a for a in asked if a != "/deck.wmlc"], f"objects asked while off: {asked}")
        check(green_box(png)[1] == 0, "no service view while objects are off")
        server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
