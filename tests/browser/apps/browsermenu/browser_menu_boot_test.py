#!/usr/bin/env python3
"""browser_menu_boot_test.py BUILD: the browser menu on the booted default image's browser screen.
Run in a network namespace of the test's own (unshare -rn): a WML deck that Python's
http.server serves on the host's side of the USB Ethernet link is opened in the browser (started
from the idle screen with the left soft key, `control browser open URL`); once the LCD shows it,
the right soft key (Options) opens the browser menu over the page: the LCD's page area then
holds the menu's rows (runs of dark rows inside the popup's frame) where the page had none, as
many as the host build draws for the same deck and keys (`browse deck URL --app --keys`); the
end key then closes the browser.
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "display"))
from booted_handset import BootedHandset, verdict  # noqa: E402
from console_model import read_png  # noqa: E402

if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
    print(__doc__)
    sys.exit(0 if sys.argv[1:2] in (["-h"], ["--help"]) else 2)
BUILD = sys.argv[1]
IFACE = f"hsm{os.getpid() % 10000}"
HOST, PORT = "192.168.254.2", 7021
URL = f"http://{HOST}:{PORT}/deck.wml"
LEFT_SOFT_KEY, RIGHT_SOFT_KEY, END_KEY = "0xE0C1", "0xE0C4", "0xE0A7"
DECK = (b'<?xml version="1.0"?>\n'
        b'<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
        b'"http://www.wapforum.org/DTD/wml_1.1.xml">\n'
        b'<wml><card id="main" title="Menu"><p>Options here</p></card></wml>\n')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    asked = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        Handler.asked.append(self.path)
        body, kind, status = DECK, "text/vnd.wap.wml", 200
        if self.path != "/deck.wml":
            body, kind, status = b"not here", "text/plain", 404
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def text_lines(shot, top, bottom):
    """The runs of rows between top and bottom holding dark pixels inside the popup's frame."""
    _, _, rows = shot
    dark = [any(sum(rows[y][3 * x:3 * x + 3]) < 300 for x in range(16, 150)) for y in range(top, bottom)]
    return sum(1 for i, d in enumerate(dark) if d and (i == 0 or not dark[i - 1]))


def page_area(shot):
    """The rows below the page's first text line and above the soft-key bar."""
    return 40, shot[1] - 18


def host_menu(transcript):
    """The menu over the deck as the host build draws it, or None."""
    work = tempfile.mkdtemp()
    try:
        script = os.path.join(work, "keys")
        with open(script, "w") as f:
            f.write("key soft2\nwait 300\nframe menu\n")
        out = subprocess.run([os.path.join(BUILD, "bin", "browse"), "deck", URL, "--app", "--out",
                              os.path.join(work, "page.png"), "--keys", script],
                             capture_output=True, text=True, timeout=120)
        transcript.append(f"browse deck --app --keys: exit {out.returncode} {out.stderr.strip()[:200]}")
        png = os.path.join(work, "menu.png")
        return read_png(png) if out.returncode == 0 and os.path.exists(png) else None
    finally:
        for name in os.listdir(work):
            os.unlink(os.path.join(work, name))
        os.rmdir(work)


def screen(h):
    path = h.screenshot()
    if not os.path.exists(path):
        return None
    shot = read_png(path)
    os.unlink(path)
    return shot


def await_screen(h, want, tries=40):
    """Screenshots until want(shot) holds: the last one (None when none was taken)."""
    shot = None
    for _ in range(tries):
        shot = screen(h)
        if shot is not None and want(shot):
            break
        time.sleep(0.3)
    return shot


def lines_of(shot):
    return text_lines(shot, *page_area(shot)) if shot else -1


def main():
    transcript, failure, server = [], None, None
    h = BootedHandset(BUILD, "browser-menu-boot-")
    try:
        h.start(400)
        if not h.wait_log(b"idle: screen shown", 200):
            failure = "the idle screen was not shown"
        if not failure:
            failure = h.usb_ethernet_up(IFACE, HOST + "/24", transcript)
        if not failure:
            server = http.server.ThreadingHTTPServer((HOST, PORT), Handler)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            h.key(LEFT_SOFT_KEY)
            if not h.wait_log(b"idle: browser started", 120):
                failure = "the left soft key did not start the browser"
        if not failure:
            for _ in range(60):
                if h.control("browser state").startswith("ok started yes"):
                    break
                time.sleep(0.5)
            opened = h.control("browser open " + URL)
            transcript.append("browser open -> " + opened)
            if opened != "ok open " + URL:
                failure = "browser open: " + opened
        if not failure:
            for _ in range(90):
                state = h.control("browser state")
                if state.endswith(" url " + URL):
                    break
                time.sleep(0.5)
            transcript.append("browser state -> " + state)
            if not state.endswith(" url " + URL):
                failure = "the browser did not show the deck"
        page = None
        if not failure:
            time.sleep(2)  # the card's drawing follows the state
            page = screen(h)
            transcript.append(f"the page: {lines_of(page)} text lines below its first")
            if page is None or lines_of(page) != 0:
                failure = "the page area below the card's text is not empty"
        want = host_menu(transcript) if not failure else None
        if not failure and want is None:
            failure = "the host build did not draw the menu"
        if not failure:
            need = lines_of(want)
            h.key(RIGHT_SOFT_KEY)
            shot = await_screen(h, lambda s: lines_of(s) == need)
            transcript.append(f"Options: the LCD shows {lines_of(shot)} menu rows, the host {need}")
            if need < 8:
                failure = f"the host build's menu shows {need} rows"
            elif lines_of(shot) != need:
                failure = f"the LCD shows {lines_of(shot)} menu rows, the host build {need}"
        if not failure:
            h.key(END_KEY)
            if not h.wait_log(b"idle: browser closed", 120):
                failure = "the end key did not close the browser"
    finally:
        if server:
            server.shutdown()
        h.stop(failure)
    return verdict("browser_menu_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
