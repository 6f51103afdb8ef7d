#!/usr/bin/env python3
"""browser_screens_boot_test.py BUILD: the browser settings reached with keys on the booted
default image, and a choice made there kept into the next boot of the same flash image.
Run in a network namespace of the test's own (unshare -rn): a WML deck that Python's
http.server serves on the host's side of the USB Ethernet link is opened in the browser
(started from the idle screen with the left soft key, `control browser open URL`); Options,
More and Settings open the settings, whose first screen, the Multimedia screen and the Images
page each show their title text in the title bar, at least three rows in the list (two on the
Images page, which has two options) and the soft-key bar, and match within a few pixels what
the host build draws for the same keys (`browse app bsettings --keys --out`). The key 2 on the
Images page chooses "Don't show images"; the handset is then started again on the same NAND
and SD images, and its Images page shows that choice as the host build draws it after the same
choice. The browser is then closed with the end key, which writes the deck's visit to the
history on the flash, and started again for each screen that takes the whole display: the
menu's History opens the history picker with the site of the deck as its selected first row;
after `control browser save`, the menu's eighth entry is Saved Pages, which opens the saved
pages with the page as their first row (the menu shows the entry without the page being shown
again); the menu's Bookmarks opens the bookmark picker in place of the page; and `control
browser open cat:images` opens the images folder through the finder's service while the
browser stays on its page. At the end the history kept on the flash, read by the host build
(`browse app history:`), names the deck's host.
"""
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "display"))
from booted_handset import BootedHandset, build_argument, verdict  # noqa: E402
from console_model import read_png  # noqa: E402

BUILD = build_argument(__doc__)
IFACE = f"hss{os.getpid() % 10000}"  # a and b: the two boots' links
HOST, PORT = "192.168.254.2", 7022
URL = f"http://{HOST}:{PORT}/deck.wml"
LEFT_SOFT_KEY, RIGHT_SOFT_KEY, END_KEY, DOWN = "0xE0C1", "0xE0C4", "0xE0A7", "0xE0B3"
DECK = (b'<?xml version="1.0"?>\n'
        b'<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.1//EN" '
        b'"http://www.wapforum.org/DTD/wml_1.1.xml">\n'
        b'<wml><card id="main" title="Screens"><p>Settings from here</p></card></wml>\n')
# The browser menu over a page: More is its eighth entry, Settings the seventh of More's
# (Forward is hidden without a step forward); OK is the left soft key.
TO_SETTINGS = [RIGHT_SOFT_KEY] + [DOWN] * 7 + [LEFT_SOFT_KEY] + [DOWN] * 6 + [LEFT_SOFT_KEY]
TITLE_ROWS, SOFT_KEY_ROWS = 16, 18
# Pixels the LCD and the host's frame may differ by (antialiased edges), of the 176 x 208
# compared: far fewer than an option's check mark makes (about a hundred).
FEW_PIXELS = 16


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        body, kind, status = DECK, "text/vnd.wap.wml", 200
        if self.path != "/deck.wml":
            body, kind, status = b"not here", "text/plain", 404
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def dark(px):
    return max(px) < 100


def title_ink(shot):
    """Dark pixels (the title's text) in the title bar."""
    w, _, rows = shot
    return sum(1 for y in range(TITLE_ROWS) for x in range(w) if dark(rows[y][3 * x:3 * x + 3]))


def list_rows(shot):
    """Rows of the list between the title bar and the soft-key bar: runs of pixel rows that hold
    dark text or the selected row's bar."""
    w, h, rows = shot

    def inked(y):
        line = rows[y]
        px = [line[3 * x:3 * x + 3] for x in range(w)]
        return any(dark(p) for p in px) or sum(1 for p in px if p[2] > 200 and p[0] < 60) > w // 2

    marks = [inked(y) for y in range(TITLE_ROWS + 1, h - SOFT_KEY_ROWS - 4)]
    return sum(1 for i, m in enumerate(marks) if m and (i == 0 or not marks[i - 1]))


def soft_key_bar(shot):
    """Whether the bottom rows are the grey soft-key bar; the dark pixels of its labels."""
    w, h, rows = shot
    grey = sum(1 for x in range(w) if 180 <= min(rows[h - 2][3 * x:3 * x + 3]) and
               max(rows[h - 2][3 * x:3 * x + 3]) <= 230)
    label = sum(1 for y in range(h - SOFT_KEY_ROWS, h) for x in range(w)
                if dark(rows[y][3 * x:3 * x + 3]))
    return grey > w // 2, label


def differing(lcd, host):
    """Pixels that differ between the LCD and the host's frame: the rows above the soft-key bar
    from the top, the soft-key bar from the bottom (the LCD is taller than the host's frame)."""
    w, h, a = lcd
    hw, hh, b = host
    if w != hw:
        return w * h
    pairs = [(y, y) for y in range(hh - SOFT_KEY_ROWS)] + \
            [(h - SOFT_KEY_ROWS + i, hh - SOFT_KEY_ROWS + i) for i in range(SOFT_KEY_ROWS)]
    n = 0
    for ya, yb in pairs:
        for x in range(w):
            if max(abs(a[ya][3 * x + c] - b[yb][3 * x + c]) for c in range(3)) > 48:
                n += 1
    return n


def host_frames(root, keys, names, transcript):
    """The host build's frames of the settings after keys (frame steps named in names), over the
    configuration kept under root: name -> shot (missing when not drawn)."""
    work = tempfile.mkdtemp()
    try:
        script = os.path.join(work, "keys")
        with open(script, "w") as f:
            f.write("\n".join(keys) + "\n")
        out = subprocess.run([os.path.join(BUILD, "bin", "browse"), "app", "bsettings", "--root",
                              root, "--keys", script, "--out", work],
                             capture_output=True, text=True, errors="replace", timeout=120)
        transcript.append(f"browse app bsettings: exit {out.returncode} {out.stderr.strip()[:200]}")
        frames = {}
        for name in names:
            png = os.path.join(work, name + ".png")
            if out.returncode == 0 and os.path.exists(png):
                frames[name] = read_png(png)
        return frames
    finally:
        shutil.rmtree(work, ignore_errors=True)


def screen(h):
    path = h.screenshot()
    if not os.path.exists(path):
        return None
    shot = read_png(path)
    os.unlink(path)
    return shot


def await_match(h, want, tries=40):
    """Screenshots until one differs from want by at most a few pixels: the last one and its
    difference."""
    shot, diff = None, None
    for _ in range(tries):
        shot = screen(h)
        diff = differing(shot, want) if shot else None
        if diff is not None and diff <= FEW_PIXELS:
            break
        time.sleep(0.3)
    return shot, diff


def check_screen(h, name, want, least_rows, transcript, labelled=True):
    """The LCD against the host's frame name (with its soft keys' labels unless labelled is
    false): None, or what failed."""
    if want is None:
        return f"the host build did not draw {name}"
    shot, diff = await_match(h, want)
    if shot is None:
        return f"{name}: no screenshot"
    ink, rows, (bar, label) = title_ink(shot), list_rows(shot), soft_key_bar(shot)
    transcript.append(f"{name}: title ink {ink}, list rows {rows} (host {list_rows(want)}), "
                      f"soft-key bar {bar} with label ink {label}, {diff} pixels unlike the "
                      "host's")
    if ink < 20:
        return f"{name}: no title text in the title bar"
    if rows < least_rows:
        return f"{name}: {rows} list rows"
    if not bar:
        return f"{name}: no soft-key bar"
    if labelled and label < 10:
        return f"{name}: no soft-key label"
    if diff > FEW_PIXELS:
        return f"{name}: {diff} pixels unlike the host build's drawing"
    return None


def open_browser(h, iface, servers, transcript):
    """The idle screen, the USB Ethernet link on the TAP device iface with the deck's server
    (kept in servers), the browser started with the left soft key and the deck shown: None, or
    what failed."""
    if not h.wait_log(b"idle: screen shown", 200):
        return "the idle screen was not shown"
    failure = h.usb_ethernet_up(iface, HOST + "/24", transcript)
    if failure:
        return failure
    servers.append(http.server.ThreadingHTTPServer((HOST, PORT), Handler))
    threading.Thread(target=servers[-1].serve_forever, daemon=True).start()
    h.key(LEFT_SOFT_KEY)
    if not h.wait_log(b"idle: browser started", 120):
        return "the left soft key did not start the browser"
    for _ in range(60):
        if h.control("browser state").startswith("ok started yes"):
            break
        time.sleep(0.5)
    # The handset's end of the link takes its address once the host has configured it.
    if not h.wait_log(b"CDCEther: my ip addr", 60):
        return "the handset's USB Ethernet link took no address"
    state = ""
    for _attempt in range(3):  # a fetch before the link passes traffic ends on the error page
        opened = h.control("browser open " + URL)
        if opened != "ok open " + URL:
            return "browser open: " + opened
        for _ in range(90):
            state = h.control("browser state")
            if state.endswith(" url " + URL) or state.endswith(" url internal:error-noresp"):
                break
            time.sleep(0.5)
        transcript.append("browser state -> " + state)
        if state.endswith(" url " + URL):
            break
    if not state.endswith(" url " + URL):
        return "the browser did not show the deck"
    time.sleep(2)  # the card's drawing follows the state
    return None


def keys(h, codes):
    for code in codes:
        h.key(code, 0.6)


def first_boot(h, frames, servers, transcript):
    failure = open_browser(h, IFACE + "a", servers, transcript)
    if failure:
        return failure
    keys(h, TO_SETTINGS)
    failure = check_screen(h, "Settings", frames.get("settings"), 3, transcript)
    if failure:
        return failure
    keys(h, [LEFT_SOFT_KEY])
    failure = check_screen(h, "Multimedia", frames.get("multimedia"), 3, transcript)
    if failure:
        return failure
    keys(h, [LEFT_SOFT_KEY])
    # An option page's only soft key is Back, which the settings draw without a label.
    failure = check_screen(h, "Images", frames.get("images"), 2, transcript, False)
    if failure:
        return failure
    keys(h, ["2"])  # "Don't show images": chosen, and the settings close
    time.sleep(3)  # the configuration reaches the flash
    return None


def top_row_selected(shot):
    """Whether a list's first row, directly below the title bar, is the selected row's bar (an
    empty list, which shows "No Items", and a menu over the page have none there)."""
    w, _, rows = shot
    for y in range(TITLE_ROWS + 1, TITLE_ROWS + 20):
        line = rows[y]
        if sum(1 for x in range(w) if line[3 * x + 2] > 200 and line[3 * x] < 60) > w // 2:
            return True
    return False


def full_list_shown(h, name, transcript):
    """A full-screen list with its title in the title bar, the soft-key bar and a selected first
    row: None, or what failed."""
    shot = None
    for _ in range(40):
        shot = screen(h)
        if shot and title_ink(shot) >= 20 and soft_key_bar(shot)[0] and top_row_selected(shot):
            break
        time.sleep(0.3)
    if shot is None:
        return f"{name}: no screenshot"
    transcript.append(f"{name}: title ink {title_ink(shot)}, list rows {list_rows(shot)}, "
                      f"soft-key bar {soft_key_bar(shot)[0]}, first row selected "
                      f"{top_row_selected(shot)}")
    if title_ink(shot) < 20:
        return f"{name}: no title text in the title bar"
    if not soft_key_bar(shot)[0]:
        return f"{name}: no soft-key bar"
    if not top_row_selected(shot):
        return f"{name}: no first row (an empty list)"
    return None


def history_shown(h, transcript):
    """The history picker opened from the menu (its fifth entry), listing the deck's site."""
    keys(h, [RIGHT_SOFT_KEY] + [DOWN] * 4 + [LEFT_SOFT_KEY])
    return full_list_shown(h, "History", transcript)


def saved_pages_shown(h, transcript):
    """The page saved with the control verb; the menu's eighth entry is then Saved Pages (with
    none saved it is More), which opens the saved pages listing the page."""
    saved = h.control("browser save kept")
    transcript.append("browser save kept -> " + saved)
    if not saved.startswith("ok saved kept "):
        return "browser save: " + saved
    keys(h, [RIGHT_SOFT_KEY] + [DOWN] * 7 + [LEFT_SOFT_KEY])
    return full_list_shown(h, "Saved Pages", transcript)


def bookmarks_and_images(h, transcript):
    """The menu's Bookmarks (its first entry) puts the bookmark picker in place of the page;
    `browser open cat:images` opens the images folder while the browser keeps its page."""
    page = screen(h)
    keys(h, [RIGHT_SOFT_KEY, LEFT_SOFT_KEY])
    shot, diff = None, 0
    for _ in range(40):
        shot = screen(h)
        diff = differing(shot, page) if shot and page else 0
        if diff > 20 * FEW_PIXELS and title_ink(shot) >= 20:
            break
        time.sleep(0.3)
    transcript.append(f"Bookmarks: {diff} pixels unlike the page, title ink "
                      f"{title_ink(shot) if shot else 0}")
    if not shot or diff <= 20 * FEW_PIXELS:
        return "Bookmarks: the page stayed on the screen"
    if title_ink(shot) < 20 or not soft_key_bar(shot)[0]:
        return "Bookmarks: no title or soft-key bar"
    opened = h.control("browser open cat:images")
    transcript.append("browser open cat:images -> " + opened)
    if opened != "ok open cat:images":
        return "browser open cat:images: " + opened
    folder, diff = None, 0
    for _ in range(40):
        folder = screen(h)
        diff = differing(folder, shot) if folder else 0
        if diff > 4 * FEW_PIXELS:
            break
        time.sleep(0.3)
    state = h.control("browser state")
    transcript.append(f"cat:images: {diff} pixels unlike the bookmarks, state {state}")
    if diff <= 4 * FEW_PIXELS:
        return "cat:images: the screen did not change"
    if not state.endswith(" url " + URL):
        return "cat:images went to the browser: " + state
    return None


def restart_browser(h, open_deck=False):
    """The browser closed with the end key and started again with the left soft key (its
    first page shown), and with open_deck the deck opened again: None, or what failed."""
    mark = open(h.logpath, "rb").read().count(b"idle: browser closed")
    h.key(END_KEY)
    for _ in range(240):
        if open(h.logpath, "rb").read().count(b"idle: browser closed") > mark:
            break
        time.sleep(0.5)
    else:
        return "the end key did not close the browser"
    mark = open(h.logpath, "rb").read().count(b"idle: browser started")
    h.key(LEFT_SOFT_KEY)
    for _ in range(240):
        if open(h.logpath, "rb").read().count(b"idle: browser started") > mark:
            break
        time.sleep(0.5)
    else:
        return "the left soft key did not start the browser again"
    for _ in range(60):
        if h.control("browser state").startswith("ok started yes"):
            break
        time.sleep(0.5)
    if open_deck:
        opened = h.control("browser open " + URL)
        if opened != "ok open " + URL:
            return "browser open: " + opened
        for _ in range(90):
            if h.control("browser state").endswith(" url " + URL):
                break
            time.sleep(0.5)
        else:
            return "the browser did not show the deck again"
    time.sleep(3)
    return None


def second_boot(h, frames, servers, transcript):
    failure = open_browser(h, IFACE + "b", servers, transcript)
    if failure:
        return failure
    keys(h, TO_SETTINGS + [LEFT_SOFT_KEY, LEFT_SOFT_KEY])
    failure = check_screen(h, "Images in the next boot", frames.get("kept"), 2, transcript, False)
    if failure:
        return failure
    # Each screen that takes the whole display in a browser run of its own: the end key closes
    # it (and the browser, writing the visit to the history), the left soft key starts it again.
    for check, deck in ((history_shown, False), (saved_pages_shown, True),
                        (bookmarks_and_images, True)):
        failure = restart_browser(h, deck) or check(h, transcript)
        if failure:
            return failure
    return None


def kept_history(h, transcript):
    """The history on the flash once the handset is off, as the host build reads it: None, or
    what failed."""
    h.process.kill()
    h.process.wait()
    h.process = None
    root = tempfile.mkdtemp()
    try:
        for name in ("browserHistory.db", "browserHistory-master.ind"):
            subprocess.run([os.path.join(BUILD, "bin", "nandimg"), "get", h.nand, "1",
                            "/kelvane/sys/" + name, os.path.join(root, name)],
                           capture_output=True)
        out = subprocess.run([os.path.join(BUILD, "bin", "browse"), "app", "history:", "--root",
                              root], capture_output=True, text=True, errors="replace",
                             timeout=60).stdout
    finally:
        shutil.rmtree(root, ignore_errors=True)
    rows = [line for line in out.splitlines() if line.startswith("T row ")]
    transcript.append("the kept history: " + " | ".join(rows))
    if not rows or not rows[0].endswith(" " + HOST):
        return f"the history on the flash does not name {HOST} first"
    return None


def main():
    transcript, failure, servers = [], None, []
    root = tempfile.mkdtemp()
    frames = host_frames(root, ["frame settings", "key soft1", "wait 300", "frame multimedia",
                                "key soft1", "wait 300", "frame images", "key 2", "wait 300"],
                         ["settings", "multimedia", "images"], transcript)
    frames.update(host_frames(root, ["key soft1", "wait 300", "key soft1", "wait 300",
                                     "frame kept"], ["kept"], transcript))
    shutil.rmtree(root, ignore_errors=True)
    first = BootedHandset(BUILD, "browser-screens-boot-")
    second = None
    try:
        first.start(400)
        failure = first_boot(first, frames, servers, transcript)
        if not failure:
            # The same flash and card in the next boot: the first run ends first.
            first.process.kill()
            first.process.wait()
            server = servers.pop()
            server.shutdown()
            server.server_close()
            second = BootedHandset(BUILD, "browser-screens-again-")
            shutil.copy(first.nand, second.nand)
            shutil.copy(first.sd, second.sd)
            second.start(400)
            failure = second_boot(second, frames, servers, transcript)
            if not failure:
                failure = kept_history(second, transcript)
    finally:
        for server in servers:
            server.shutdown()
        first.stop(failure if second is None else None)
        if second:
            second.stop(failure)
    return verdict("browser_screens_boot_test", failure, transcript)


if __name__ == "__main__":
    sys.exit(main())
