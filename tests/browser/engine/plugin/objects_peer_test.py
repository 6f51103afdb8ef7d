#!/usr/bin/env python3
"""Objects of a card played through the plug-in host, through browse page.

A WML deck compiled by kannel's wml_tester holds a text/plain object, an object of the build's
test service type (application/x-test-box), a background sound (a WAV made by Debian's sox, with
volume "low" and loop 3) and an object whose data is missing (404). A Python http.server on
127.0.0.1 serves them. browse page shows the text inline (T text), the test service's object
running (T plugin application/x-test-box 3) with the served bytes and the object's
parameters reaching the service through its content object (T service), the sound playing with volume 0x4000 and 2 repeats
(T audio 16384 2), and the missing object failed with its alternative text (T fallback),
painted beside its icon. With
"browser:disable.sound" set no sound plays; with "browser:disable.objects" nothing is fetched.
On a long XHTML page the test service's green view shows where its object lies; scrolled past
by the down key, no green is left on the screen (the view hidden, not left at its old place).

usage: objects_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import sys

from plugin_peer import BOX_BYTES, H, W, Peer, browse, check, is_green, report, screen

BROWSE = sys.argv[1]
TEXT = "Inline words from the server"

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="Objects"><p>Before
<object data="words.txt" type="text/plain">Words</object>
<object data="thing.box" type="application/x-test-box" width="40" height="30">Box<param name="colour" value="red"/></object>
<object data="tune.wav" type="audio/x-wav">Tune<param name="background" value="true"/><param name="volume" value="low"/><param name="loop" value="3"/></object>
<object data="gone.txt" type="text/plain">Missing picture</object>
</p></card></wml>
"""

LONG = ('<?xml version="1.0"?><!DOCTYPE html PUBLIC "-//WAPFORUM//DTD XHTML Mobile 1.0//EN" '
        '"http://www.wapforum.org/DTD/xhtml-mobile10.dtd"><html xmlns="http://www.w3.org/1999/xhtml">'
        '<head><title>Long</title></head><body><p>top</p>'
        '<object data="thing.box" type="application/x-test-box" width="40" height="30">Box</object>'
        + "".join(f"<p>line {i} of the long page</p>" for i in range(40)) + '</body></html>')


def run(url, *extra):
    out = browse([BROWSE, "page", url, "--boxes"] + list(extra), f"browse page {extra}")
    return [line.split() for line in out.splitlines() if line.startswith("T ")], out


def main():
    with Peer() as peer:
        if not peer:
            return 1
        peer.deck("deck", DECK)
        peer.wav("tune.wav")
        peer.write("words.txt", TEXT)
        peer.write("long.xhtml", LONG)
        peer.write("thing.box", BOX_BYTES)
        url = peer.serve() + "/deck.wmlc"
        work = peer.work

        lines, raw = run(url)
        plugins = [(f[2], f[3]) for f in lines if f[1] == "plugin" and len(f) == 4]
        texts = [" ".join(f[3:]) for f in lines if f[1] == "text"]
        audio = [" ".join(f[2:]) for f in lines if f[1] == "audio"]
        fallback = [" ".join(f[3:]) for f in lines if f[1] == "fallback"]
        check(("text/plain", "3") in plugins, f"the text object runs: {plugins}")
        check(("application/x-test-box", "3") in plugins, f"the test service's object runs: {plugins}")
        check(("audio/x-wav", "3") in plugins, f"the sound runs: {plugins}")
        check(texts == [TEXT], f"the text shown inline: {texts}")
        check(audio == ["16384 2"], f"volume low, loop 3 as two repeats: {audio}")
        check(fallback == ["Missing picture"], f"the 404 object's alternative text: {fallback}\n{raw[-600:]}")
        # What the test service got: the served bytes through its content object, and the
        # object's properties (its param, its size attributes, the host, the served length).
        services = [f[2:] for f in lines if f[1] == "service"]
        want = ["application/x-test-box", str(len(BOX_BYTES)), BOX_BYTES.hex(), "host=browser", "width=40",
                "height=30", "colour=red", f"Content-length={len(BOX_BYTES)}"]
        check(services == [want], f"the test service's request: {services}, want {[want]}")

        # On the screen: the text in its box, the service's green box where the object's box lies.
        peer.write("script", "frame shown\n")
        lines, raw = run(url, "--out", work, "--keys", peer.path("script"))
        boxes = {int(f[2]): tuple(int(v) for v in f[4:8]) for f in lines if f[1] == "box" and f[3] == "89"}
        view = [tuple(int(v) for v in f[2:6]) for f in lines if f[1] == "pageview"]
        rgb = screen(peer.path("shown.png"))
        if len(boxes) != 4 or not view or not rgb:
            check(False, f"object boxes {boxes}, page view {view}, frame {len(rgb)} bytes")
        else:
            def px(x, y):
                return tuple(rgb[(y * W + x) * 3:(y * W + x) * 3 + 3])

            def share(box, test):
                x0, y0, w, h = box
                y0 += view[0][1]
                pts = [(x, y) for y in range(y0, min(y0 + h, H)) for x in range(x0, min(x0 + w, W))]
                return sum(1 for p in pts if test(px(*p))) / max(len(pts), 1)

            green = share(boxes[2], is_green)
            check(green > 0.9, f"the test service's colour on {green:.2f} of its box {boxes[2]}")
            ink = share(boxes[1], lambda p: sum(p) < 200)
            check(0.02 < ink < 0.6, f"the text's ink on {ink:.2f} of its box {boxes[1]}")
            # The missing object's placeholder: its alternative text is painted right of the
            # icon (the box less its first 20 pixels: the frame and the icon).
            x0, y0, w, h = boxes[4]
            alt = share((x0 + 20, y0 + 2, w - 22, h - 4), lambda p: sum(p) < 200)
            check(0.02 < alt < 0.6, f"the fallback's text ink on {alt:.2f} of its box {boxes[4]}")

        # Scrolled past: the service's view goes with its object.
        peer.write("scroll", "frame before\n" + "key down\n" * 6 + "frame after\n")
        run(url.replace("deck.wmlc", "long.xhtml"), "--out", work, "--keys", peer.path("scroll"))

        def greens(name):
            data = screen(peer.path(name))
            return sum(1 for i in range(0, len(data), 3) if is_green(data[i:i + 3]))

        shown, scrolled = greens("before.png"), greens("after.png")
        check(shown == 40 * 30 and scrolled == 0,
              f"the service's view: {shown} green pixels shown (1200 wanted), {scrolled} once scrolled past (0)")

        lines, raw = run(url, "--set", "browser:disable.sound=1")
        check(not [f for f in lines if f[1] == "audio"], f"no sound while disabled: {raw[-400:]}")

        peer.asked.clear()
        lines, raw = run(url, "--set", "browser:disable.objects=1")
        check(not [f for f in lines if f[1] in ("text", "audio")], "nothing played while objects are off")
        check(peer.asked == ["/deck.wmlc"], f"only the deck fetched while objects are off: {peer.asked}")
    return report()


if __name__ == "__main__":
    sys.exit(main())
