#!/usr/bin/env python3
"""browser_boot_test.py BUILD [--fetch]: the browser on the booted default image, one boot for all
checks. Before the browser runs, `control browser state` answers "started no" and `browser open`
says how to start it; the idle screen's left soft key starts the browser suite with the browser
application, whose state then says started with engine steps run and its budget; `control
browser open URL` hands the application the URL (the state's launch URL), the LCD no longer
shows the idle screen, and `control browser save NAME` saves the page the state names (or says
that no page is shown while it names none; without a served deck the page is the engine's error
page of the failed fetch, which is not saved); the end key stops the suite and the idle screen is
drawn again, the state back at "started no", and the left soft key starts the browser again.

With --fetch (run in a network namespace of the test's own, under unshare -rn) the URL is a WML
deck that Python's http.server serves on the host's side of the USB Ethernet link, reached over
the factory connection settings' direct access point: the server's log must show the request,
the state must name the deck as the page, the LCD must show the card's text and its two
pictures (a blue and a red PNG of other sizes that the server gives, written by Python's zlib)
as the host build draws the same deck on the application's road (`browse deck URL --app --out`:
the same rows below the title bar, pixel for pixel, each picture's box where the host has it)
and the save must answer its snap://N/?URL. Then the server stops: a URL of the stopped server
leaves the deck (its error page), and opening the saved page's snap://N/?URL shows the deck's
text and both pictures again as the host drawing has them, the page and its pictures coming
from the handset's cache alone (the server asked for nothing but the other URL after the
save).
"""
import http.server
import os
import re
import subprocess
import sys
import tempfile
import struct
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "display"))
from booted_handset import BootedHandset, verdict  # noqa: E402
from console_model import read_png  # noqa: E402

if len(sys.argv) not in (2, 3) or sys.argv[1] in ("-h", "--help") or sys.argv[2:] not in ([], ["--fetch"]):
    print(__doc__)
    sys.exit(0 if sys.argv[1:2] in (["-h"], ["--help"]) else 2)
BUILD, FETCH = sys.argv[1], sys.argv[2:] == ["--fetch"]
IFACE = f"hsb{os.getpid() % 10000}"
HOST, PORT = "192.168.254.2", 7020
URL = f"http://{HOST}:{PORT}/deck.wml"
LEFT_SOFT_KEY, END_KEY = "0xE0C1", "0xE0A7"
BAR = bytes((0, 0, 132))  # the idle screen's top bar
DECK = (b'<?xml version="1.0"?>\n'
        b'<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
        b'"http://www.wapforum.org/DTD/wml_1.1.xml">\n'
        b'<wml><card id="main" title="Peer"><p>Hello from the host</p>'
        b'<p><img src="pic.png" alt="pic" width="20" height="12"/></p>'
        b'<p><img src="pic2.png" alt="two" width="16" height="10"/></p></card></wml>\n')
BLUE, RED = bytes((0, 0, 255)), bytes((255, 0, 0))


def png(width, height, rgb):
    """A PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + rgb * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# The deck's pictures by path: each its colour and size, told apart on the LCD by the colour.
PICTURES = {"/pic.png": (BLUE, 20, 12), "/pic2.png": (RED, 16, 10)}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    asked = []
    stopped = False  # once set, a connection kept open is answered 503 and closed

    def log_message(self, *args):
        pass

    def do_GET(self):
        Handler.asked.append(self.path)
        body, kind, status = DECK, "text/vnd.wap.wml", 200
        if self.path in PICTURES:
            rgb, width, height = PICTURES[self.path]
            body, kind = png(width, height, rgb), "image/png"
        elif self.path != "/deck.wml":
            body, kind, status = b"not here", "text/plain", 404
        if Handler.stopped:
            body, kind, status = b"stopped", "text/plain", 503
            self.close_connection = True
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "max-age=3600")
        self.end_headers()
        self.wfile.write(body)


def dark_rows(rows, top, bottom, cols):
    """The rows between top and bottom with a dark pixel in their first cols columns."""
    return [y for y in range(top, bottom) if any(sum(rows[y][3 * x:3 * x + 3]) < 384 for x in range(cols))]


def host_drawing(url, transcript):
    """The deck as the host build's browser application draws it (browse deck --app --out), or
    None."""
    work = tempfile.mkdtemp()
    try:
        png = os.path.join(work, "app.png")
        out = subprocess.run([os.path.join(BUILD, "bin", "browse"), "deck", url, "--app", "--out", png],
                             capture_output=True, text=True, timeout=120)
        transcript.append(f"browse deck --app: exit {out.returncode} {out.stderr.strip()[:200]}")
        return read_png(png) if out.returncode == 0 and os.path.exists(png) else None
    finally:
        for name in os.listdir(work):
            os.unlink(os.path.join(work, name))
        os.rmdir(work)


def picture_box(shot, top, bottom, rgb):
    """The box (left, top, right, bottom) of the pixels of colour rgb between the rows, or None."""
    width, rows = shot[0], shot[2]
    spots = [(x, y) for y in range(top, bottom) for x in range(width) if rows[y][3 * x:3 * x + 3] == rgb]
    if not spots:
        return None
    xs, ys = [x for x, _ in spots], [y for _, y in spots]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def text_failure(shot, want):
    """None when the LCD shows the card's text rows and picture as the host drawing has them,
    else what differs. The title bar takes the first 16 rows, the soft-key bar the last 16; the handset's
    page area may be taller than the host's, so the rows are compared down to the shorter one's
    soft-key bar."""
    if shot[0] != want[0]:
        return f"the LCD is {shot[0]} pixels wide, the host drawing {want[0]}"
    width, height = shot[0], min(shot[1], want[1])
    got, need = dark_rows(shot[2], 16, height - 16, width), dark_rows(want[2], 16, height - 16, width)
    if len(need) < 6:
        return f"the host drawing shows no text: rows {need}"
    if got != need:
        return f"text rows: LCD {got}, host drawing {need}"
    if any(shot[2][y] != want[2][y] for y in got):
        return "the card's text on the LCD differs from the host drawing's"
    for path, (rgb, w, h) in PICTURES.items():
        box, wanted = picture_box(shot, 16, height - 16, rgb), picture_box(want, 16, height - 16, rgb)
        if wanted is None or (wanted[2] - wanted[0], wanted[3] - wanted[1]) != (w, h):
            return f"the host drawing shows no {w}x{h} picture of {path}: {wanted}"
        if box != wanted:
            return f"the picture {path} on the LCD at {box}, in the host drawing at {wanted}"
    return None


def screen(h):
    """The LCD as (width, height, rows of RGB bytes), or None."""
    path = h.screenshot()
    if not os.path.exists(path):
        return None
    shot = read_png(path)
    os.unlink(path)
    return shot


def pixels_apart(a, b):
    """How many pixels two screenshots of one size differ in."""
    return sum(1 for ra, rb in zip(a[2], b[2]) for x in range(0, len(ra), 3)
               if ra[x:x + 3] != rb[x:x + 3])


def white_like(shot):
    """A white screen of the screenshot's size."""
    return shot[0], shot[1], [b"\xff" * (3 * shot[0])] * shot[1]


def idle_drawn(shot):
    """The idle screen's bar at the top and its clock."""
    return bytes(shot[2][2][0:3]) == BAR and clock_drawn(shot)


def clock_drawn(shot):
    """Whether the idle screen's clock band (row 80) holds more than the background."""
    row = shot[2][80]
    return any(row[x:x + 3] != row[0:3] for x in range(0, len(row), 3))


def await_state(h, want, seconds, transcript):
    """`control browser state` asked until want(answer) holds or seconds passed: the answer."""
    end = time.time() + seconds
    while True:
        got = h.control("browser state")
        if want(got) or time.time() >= end:
            transcript.append("browser state -> " + got)
            return got
        time.sleep(0.5)


def steps_of(state):
    m = re.search(r" steps (\d+) ", state)
    return int(m.group(1)) if m else 0


def shows(h, want):
    """None once the LCD shows the host drawing's text (asked for a while), else what differs."""
    why = "no screenshot"
    for _ in range(40):
        shot = screen(h)
        why = why if shot is None else text_failure(shot, want)
        if why is None:
            return None
        time.sleep(0.3)
    return why


def offline_failure(h, snap, want, server, transcript):
    """The saved page shown from the cache alone: with the server stopped, a page the cache
    does not hold shows something else (the error page of its failed fetch), then snap shows
    the deck's text on the LCD as the host drawing has it, and the server was asked nothing
    after the save. None, or what went wrong."""
    asked = len(Handler.asked)
    Handler.stopped = True
    server.shutdown()
    server.server_close()
    gone = f"http://{HOST}:{PORT}/gone.wml"
    opened = h.control("browser open " + gone)
    transcript.append("browser open (server stopped) -> " + opened)
    if opened != "ok open " + gone:
        return "browser open with the server stopped: " + opened
    got = await_state(h, lambda s: f" launch {gone} " in s and not s.endswith(" url " + URL), 90,
                      transcript)
    if f" launch {gone} " not in got or got.endswith(" url " + URL):
        return "the browser application did not leave the deck for a URL of the stopped server"
    for _ in range(40):
        shot = screen(h)
        if shot is not None and text_failure(shot, want) is not None:
            break
        time.sleep(0.3)
    else:
        return "with the server stopped, another URL still shows the deck on the LCD"
    opened = h.control("browser open " + snap)
    transcript.append("browser open (saved page) -> " + opened)
    if opened != "ok open " + snap:
        return "browser open of the saved page: " + opened
    got = await_state(h, lambda s: s.endswith(" url " + snap), 90, transcript)
    if not got.endswith(" url " + snap):
        return "the browser's page is not the saved page"
    why = shows(h, want)
    transcript.append(f"the saved page on the LCD: {why or 'as the host draws the deck'}")
    if why:
        return "the LCD does not show the saved page as the host draws the deck: " + why
    if Handler.asked[asked:] not in ([], ["/gone.wml"]):
        return f"the server was asked {Handler.asked[asked:]} after the save"
    return None


def main():
    transcript, failure, server = [], None, None
    h = BootedHandset(BUILD, "browser-boot-")
    try:
        h.start(400)
        if not h.wait_log(b"idle: screen shown", 200):
            failure = "the idle screen was not shown"
        if not failure:
            before = await_state(h, lambda s: s.startswith("ok"), 30, transcript)
            opened = h.control("browser open " + URL)
            transcript.append("browser open (not started) -> " + opened)
            if not before.startswith("ok started no"):
                failure = "before the browser ran, the state is " + before
            elif not opened.startswith("error browser:") or "0xE0C1" not in opened:
                failure = "an open before the browser ran does not say how to start it"
        idle = None
        if not failure:
            for _ in range(40):  # the clock's first drawing
                idle = screen(h)
                if idle is not None and clock_drawn(idle):
                    break
                time.sleep(0.3)
            if FETCH:
                failure = h.usb_ethernet_up(IFACE, HOST + "/24", transcript)
        if not failure and FETCH:
            server = http.server.ThreadingHTTPServer((HOST, PORT), Handler)
            threading.Thread(target=server.serve_forever, daemon=True).start()
        if not failure:
            h.key(LEFT_SOFT_KEY)
            if not h.wait_log(b"idle: browser started", 120):
                failure = "the left soft key did not start the browser"
        if not failure:
            got = await_state(h, lambda s: s.startswith("ok started yes") and steps_of(s) > 0,
                              90, transcript)
            if not got.startswith("ok started yes") or steps_of(got) == 0:
                failure = "the browser application did not start and run engine steps"
            # The budget is fixed when the interface manager starts, from the engine region:
            # a budget in bytes and a block limit between 1000 and 3500.
            else:
                budget = re.search(r" budget \d+ \d+ (\d+) (\d+) [01] ", got)
                if not budget:
                    failure = "the state gives no budget"
                elif int(budget.group(1)) == 0 or not 1000 <= int(budget.group(2)) <= 3500:
                    failure = "the budget was not fixed when the interface manager started: " + got
        if not failure:
            opened = h.control("browser open " + URL)
            transcript.append("browser open -> " + opened)
            if opened != "ok open " + URL:
                failure = "browser open: " + opened
        page = "none"
        if not failure:
            want = (lambda s: s.endswith(" url " + URL)) if FETCH else (lambda s: f" launch {URL} " in s)
            got = await_state(h, want, 90, transcript)
            page = got.rsplit(" url ", 1)[-1] if " url " in got else "none"
            if f" launch {URL} " not in got:
                failure = "the browser application did not get the URL"
            elif FETCH:
                transcript.append(f"the server was asked for {Handler.asked}")
                if "/deck.wml" not in Handler.asked:
                    failure = "the deck was never asked of the server"
                elif page != URL:
                    failure = "the browser's page is not the deck"
        if not failure and FETCH:
            want = host_drawing(URL, transcript)
            why = "the host build did not draw the deck" if want is None else "no screenshot"
            for _ in range(40):  # the page is drawn a little after the state names it
                shot = screen(h) if want is not None else None
                why = why if shot is None else text_failure(shot, want)
                if why is None:
                    break
                time.sleep(0.3)
            transcript.append(f"the card's text on the LCD: {why or 'as the host draws it'}")
            if why:
                failure = "the LCD does not show the deck's text: " + why
        if not failure:
            # The suite's window starts white: the suite's own drawing is what is not white.
            drawn, apart = 0, 0
            for _ in range(40):
                shot = screen(h)
                if shot is not None and idle is not None and shot[:2] == idle[:2]:
                    drawn, apart = pixels_apart(shot, white_like(shot)), pixels_apart(shot, idle)
                    if drawn > 0 and apart > 1000:
                        break
                time.sleep(0.3)
            transcript.append(f"the LCD: {apart} pixels unlike the idle screen, {drawn} drawn "
                              "(not white)")
            if apart <= 1000:
                failure = "the LCD still shows the idle screen"
            elif drawn == 0:
                failure = "the browser suite drew nothing"
        if not failure:
            saved = h.control("browser save peer", 30)
            transcript.append("browser save peer -> " + saved)
            m = re.fullmatch(r"ok saved peer (\d+) 0 snap://(\d+)/\?(.*)", saved)
            if page == "none":
                if saved != "error browser: no page is shown":
                    failure = "browser save without a page: " + saved
            elif not page.startswith(("http://", "https://")):
                # An engine page (without the served deck, the error page of the failed fetch):
                # the page record names only pages the cache holds, so either answer says that
                # it is not saved.
                if not (saved.startswith(f"error browser: the page {page} cannot be saved")
                        or saved == "error browser: no page is shown"):
                    failure = "browser save of a page that cannot be saved: " + saved
            elif not m or m.group(1) != m.group(2) or m.group(3) != page:
                failure = "browser save does not answer the page's saved page"
            elif FETCH:
                failure = offline_failure(h, "snap://%s/?%s" % (m.group(2), page), want, server,
                                          transcript)
                server = None
        if not failure:
            h.key(END_KEY)
            if not h.wait_log(b"idle: browser closed", 120):
                failure = "the end key did not close the browser"
            else:
                after = await_state(h, lambda s: s.startswith("ok started no"), 30, transcript)
                back = None
                for _ in range(40):
                    back = screen(h)
                    if back is not None and idle_drawn(back):
                        break
                    time.sleep(0.3)
                if not after.startswith("ok started no"):
                    failure = "after the end key the state is " + after
                elif back is None or not idle_drawn(back):
                    failure = "after the end key the idle screen is not drawn again"
        if not failure:
            # The suite stopped; the left soft key starts it again.
            h.key(LEFT_SOFT_KEY)
            again = await_state(h, lambda s: s.startswith("ok started yes") and steps_of(s) > 0,
                                90, transcript)
            if not again.startswith("ok started yes"):
                failure = "the left soft key did not start the browser a second time"
        if not failure and FETCH:
            # The second run opens the page the first one left in the cache.
            asked = Handler.asked.count("/deck.wml")
            transcript.append(f"the server was asked for {Handler.asked}")
            opened = h.control("browser open " + URL)
            transcript.append("browser open (second run) -> " + opened)
            if opened != "ok open " + URL:
                failure = "browser open in the second run: " + opened
            else:
                got = await_state(h, lambda s: s.endswith(" url " + URL), 90, transcript)
                transcript.append(f"the server was asked for {Handler.asked}")
                if not got.endswith(" url " + URL):
                    failure = "the second run does not show the page the cache holds"
                elif Handler.asked.count("/deck.wml") != asked:
                    failure = "the second run fetched the page the cache holds again"
        if not failure and FETCH:
            # The phone's settings outlive the power going: the access point the first start
            # applied is in the kept store on flash volume 1.
            h.process.kill()
            h.process.wait()
            h.process = None
            kept = subprocess.run([os.path.join(BUILD, "bin", "nandimg"), "get", h.nand, "1",
                                   "/phone.cfg"], capture_output=True).stdout
            transcript.append(f"the kept phone settings: {len(kept)} bytes")
            if b"INTERNET" not in kept:
                failure = "the phone's settings are not kept on the flash"
    finally:
        if server:
            server.shutdown()
        h.stop(failure)
    return verdict("browser_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
