#!/usr/bin/env python3
"""Objects played by plug-in services in the browser application (browse deck --app).

A WML deck compiled by kannel's wml_tester holds an object of the build's test service type
(application/x-test-box, 40 x 30) and a background sound (a WAV made by Debian's sox, volume
"low", loop 3), served by a Python http.server on 127.0.0.1. The application shows the deck
through the engine's own display road; once the objects' data came, the card is laid out
again and shown, which starts its instances: both objects run (T plugin TYPE 3), the sound
plays once with volume 0x4000 and 2 repeats (T audio 16384 2), and the service's green view
covers exactly a 40 x 30 box on the screen (read back with ImageMagick). Each object is asked
for once. Leaving the card for the deck's other card by its link hides the page: the sound
stops (T audio none) and no green is left on the screen; the link back shows the card again,
its sound playing and the service's view in its box. With "browser:disable.sound" set the
sound is neither fetched nor played; with "browser:disable.objects" nothing is fetched and no
green is on the screen.

usage: app_services_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import sys

from plugin_peer import BOX_BYTES, Peer, browse, check, green_box, report

BROWSE = sys.argv[1]

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="Services"><p>Before
<object data="thing.box" type="application/x-test-box" width="40" height="30">Box</object>
<object data="tune.wav" type="audio/x-wav">Tune<param name="background" value="true"/><param name="volume" value="low"/><param name="loop" value="3"/></object>
after <a href="#o">Away</a></p></card>
<card id="o" title="Other"><p>Nothing plays <a href="#c">Return</a></p></card></wml>
"""


def run(peer, url, *extra, keys=None):
    peer.asked.clear()
    png = peer.path("app.png")
    if os.path.exists(png):
        os.remove(png)
    args = [BROWSE, "deck", url, "--app", "--out", png] + list(extra)
    if keys:
        peer.write("script", "".join(k + "\n" for k in keys))
        args += ["--keys", peer.path("script")]
    out = browse(args, f"browse deck --app {extra}")
    lines = [line[2:] for line in out.splitlines() if line.startswith("T ")]
    return lines, png


def is_40_by_30(box, count):
    return box is not None and box[2] - box[0] + 1 == 40 and box[3] - box[1] + 1 == 30 and count == 40 * 30


def main():
    with Peer() as peer:
        if not peer:
            return 1
        peer.deck("deck", DECK)
        peer.wav("tune.wav")
        peer.write("thing.box", BOX_BYTES)
        url = peer.serve() + "/deck.wmlc"
        asked = peer.asked

        lines, png = run(peer, url)
        plugins = [l for l in lines if l.startswith("plugin ")]
        check(plugins == ["plugin application/x-test-box 3", "plugin audio/x-wav 3"], f"the objects: {plugins}")
        audio = [l for l in lines if l.startswith("audio ")]
        check(audio == ["audio 16384 2"], f"the sound shown with the page, volume low and loop 3: {audio}")
        check(asked.count("/thing.box") == 1 and asked.count("/tune.wav") == 1, f"each object asked once: {asked}")
        box, count = green_box(png)
        check(is_40_by_30(box, count), f"the service's view on the screen: box {box}, {count} pixels (40 x 30 wanted)")

        # The card left for the other one (the down key reaches its link past the object) and
        # shown again by the link back.
        keys = ["wait 500", "key down", "wait 200", "key down", "wait 200", "key select", "wait 1500",
                "frame away", "key select", "wait 1500", "frame back"]
        lines, png = run(peer, url, keys=keys)
        audio = [l for l in lines if l.startswith("audio ")]
        check(audio == ["audio 16384 2", "audio none", "audio 16384 2"],
              f"the sound stops with its page hidden and plays again once shown: {audio}")
        away, back = green_box(peer.path("away.png")), green_box(peer.path("back.png"))
        check(away[1] == 0, f"no service view left on the other card: {away}")
        check(is_40_by_30(*back), f"the service's view back on the card: {back}")

        lines, png = run(peer, url, "--set", "browser:disable.sound=1")
        check(not [l for l in lines if l.startswith("audio ")], f"no sound while disabled: {lines}")
        check("/tune.wav" not in asked and "/thing.box" in asked, f"asked while sound is off: {asked}")
        check("plugin application/x-test-box 3" in lines, f"the box runs without sound: {lines}")

        lines, png = run(peer, url, "--set", "browser:disable.objects=1")
        check(not [l for l in lines if l.startswith("audio ")], f"no sound while objects are off: {lines}")
        check(not [a for a in asked if a != "/deck.wmlc"], f"objects asked while off: {asked}")
        check(green_box(png)[1] == 0, "no service view while objects are off")
    return report()


if __name__ == "__main__":
    sys.exit(main())
