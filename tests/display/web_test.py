#!/usr/bin/env python3
"""The web page of ./handset boot --web in headless Chromium (driven over its DevTools pipe): the
LCD picture on the page shows a console line printed after the card is taken out, and a click
on the page's start key reaches the system's input queue: the handset was powered on by its
alarm clock, whose alarm screen (the splash picture as its background) waits for keys from that
queue before the start-up goes on; the key ends it, the start-up picture covers the console's
lines and Java starts. The flash image is the held one (its Java side never returns), so the
handset boots once and the page shows that boot's screen.

usage: web_test.py ROOT BUILD"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import handset_control  # noqa: E402

ROOT, BUILD = sys.argv[1], sys.argv[2]

# Dark pixels (all channels below 64) per console row of the page's LCD picture: the console's
# text rows have black glyphs, the splash has none.
DARK_ROWS = """(() => {
  const img = document.getElementById("lcd");
  if (!img || !img.complete || img.naturalWidth !== 176) return null;
  const c = document.createElement("canvas");
  c.width = 176; c.height = 220;
  const g = c.getContext("2d");
  g.drawImage(img, 0, 0);
  const d = g.getImageData(0, 0, 176, 220).data;
  const rows = [];
  for (let row = 0; row < 24; row++) {
    let n = 0;
    for (let y = row * 9; y < row * 9 + 9; y++)
      for (let x = 0; x < 176; x++) {
        const i = (y * 176 + x) * 4;
        if (d[i] < 64 && d[i + 1] < 64 && d[i + 2] < 64) n++;
      }
    rows.push(n);
  }
  return rows;
})()"""

KEY_CENTRE = """(() => {
  const b = [...document.querySelectorAll("button")].find(b => b.dataset.code === "0xE0AF");
  b.scrollIntoView({block: "center"});
  const r = b.getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
})()"""


class Browser:
    """Chromium with its DevTools protocol on a pipe (messages ended by a NUL byte)."""

    def __init__(self, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        if not exe:
            raise SystemExit("FAIL: chromium is not installed (./handset setup installs it)")
        self.proc = subprocess.Popen(
            [exe, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--remote-debugging-pipe", "--user-data-dir=" + profile, "about:blank"],
            pass_fds=(3, 4), preexec_fn=fds, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b""
        self.session = None

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise SystemExit("FAIL: chromium went away")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            reply = json.loads(raw)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise SystemExit("FAIL: %s: %s" % (method, reply["error"]))
                return reply["result"]

    def open(self, url):
        target = self.call("Target.createTarget", {"url": url}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return r["result"].get("value")

    def mouse(self, kind, x, y):
        self.call("Input.dispatchMouseEvent",
                  {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def close(self):
        self.proc.kill()
        self.proc.wait()


def control(sock, line):
    return handset_control.ask(sock, line, timeout=None) or ""


def wait_for(what, test, seconds=120):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(0.2)
    raise SystemExit("FAIL: " + what)


def main():
    work = tempfile.mkdtemp(prefix="web-test-")
    procs = []
    browser = None
    try:
        shutil.copy(os.path.join(BUILD, "images", "held", "nand.img"), work)
        shutil.copy(os.path.join(BUILD, "images", "sd.img"), work)
        nand = os.path.join(work, "nand.img")
        alarm = os.path.join(work, "alarmClock.dat")
        with open(alarm, "w") as f:
            f.write("WHEN=0700\nBACKGROUND=splash.jpg\nOVERDUEIMAGE=splash.jpg\nSNOOZEIMAGES=\n")
        nandimg = os.path.join(BUILD, "bin", "nandimg")
        for args in (["mkdir", nand, "1", "/veltra"], ["mkdir", nand, "1", "/veltra/alarmClock"],
                     ["put", nand, "1", "/veltra/alarmClock/alarmClock.dat", alarm],
                     ["put", nand, "1", "/veltra/alarmClock/splash.jpg",
                      os.path.join(BUILD, "ruda", "grl", "splash", "splash.jpg")]):
            subprocess.run([nandimg] + args, check=True, stdout=subprocess.DEVNULL)
        sock = os.path.join(work, "control.sock")
        env = dict(os.environ, HANDSET_CONTROL=sock)
        log = open(os.path.join(work, "log"), "w")
        procs.append(subprocess.Popen(
            [os.path.join(BUILD, "bin", "jcrvl"), "--nand", os.path.join(work, "nand.img"),
             "--sd", os.path.join(work, "sd.img"), "--alarm-start", "--limit", "280"],
            env=env, stdout=log, stderr=subprocess.STDOUT))
        port_file = os.path.join(work, "port")
        procs.append(subprocess.Popen(
            [os.path.join(ROOT, "tools", "webscreen", "webscreen"), "--control", sock, "--port", "0",
             "--port-file", port_file], stderr=subprocess.DEVNULL))
        port = int(wait_for("webscreen's port", lambda: os.path.exists(port_file) and open(port_file).read()))
        wait_for("the start-up", lambda: "ffs_mountall" in open(os.path.join(work, "log")).read())

        browser = Browser(os.path.join(work, "profile"))
        browser.open("http://127.0.0.1:%d/" % port)
        rows = wait_for("the LCD on the page", lambda: browser.evaluate(DARK_ROWS))
        if rows[1] or rows[2]:
            raise SystemExit("FAIL: rows 1 and 2 already hold text: %s" % rows)

        # A console print shows on the page.
        if control(sock, "sd remove") != "ok":
            raise SystemExit("FAIL: sd remove")
        wait_for("the removal line on the page", lambda: (browser.evaluate(DARK_ROWS) or [0, 0])[1] > 0)

        # The start key clicked on the page: the alarm screen takes it from the input queue and
        # draws the start-up picture over the console's lines; then Java starts.
        read_log = lambda: open(os.path.join(work, "log")).read()
        if "Init: the Java side is running" in read_log():
            raise SystemExit("FAIL: Java started under the alarm screen")
        presses = control(sock, "key status")
        x, y = browser.evaluate(KEY_CENTRE)
        browser.mouse("mousePressed", x, y)
        time.sleep(0.05)
        browser.mouse("mouseReleased", x, y)
        wait_for("the start-up picture on the page", lambda: (browser.evaluate(DARK_ROWS) or [1, 1])[1] == 0)
        wait_for("Java's start", lambda: "Init: the Java side is running" in read_log())
        after = control(sock, "key status")
        n_before = int(presses.split("presses ")[1].split()[0])
        n_after = int(after.split("presses ")[1].split()[0])
        if n_after != n_before + 1:
            raise SystemExit("FAIL: the keypad saw %d presses, expected 1" % (n_after - n_before))
        boots = open(os.path.join(work, "log")).read().count("control socket: ")
        if boots != 1:
            raise SystemExit("FAIL: the handset started %d times" % boots)
        print("web_test: passed")
        return 0
    finally:
        if browser:
            browser.close()
        for p in procs:
            p.kill()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
