#!/usr/bin/env python3
"""Pages applied to the engine's top context through `browse deck`.

WML decks are compiled by libwbxml's xml2wbxml (the peer's WMLC) and served as
application/vnd.wap.wmlc by a Python http.server; the same decks also come as WML text (compiled
by the engine's markup compiler) and from file: URLs. Each case compares what browse prints
(the card, the timer or refresh, the history, the variables, the dialogs) with what the deck
and the script ask for. The security prompt is met between openssl s_server's https pages and
the http ones; the credential dialog is answered against nginx with auth_basic, whose htpasswd
entry comes from openssl.

usage: deck_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import failures, run  # noqa: E402
from page_peer import expect as check  # noqa: E402

BROWSE = sys.argv[1]
HEAD = ('<?xml version="1.0"?>\n<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" '
        '"http://www.wapforum.org/DTD/wml13.dtd">\n')


def chain(n):
    cards = "".join(f'<card id="c{i}" onenterforward="#c{i + 1}"><p>{i}</p></card>' for i in range(n))
    return ('<wml><head><meta name="vnd.vd.nodisplay" content="true"/></head>' + cards +
            f'<card id="c{n}"><p>end</p></card></wml>')


DECKS = {
    "cards": '<wml><card id="c1" title="Hello"><p>Fetched</p></card>'
             '<card id="c2" title="Second"><p>Two</p></card></wml>',
    "refresh0": '<wml><head><meta http-equiv="refresh" content="0"/></head><card id="a"><p>x</p></card></wml>',
    "refresh5": '<wml><head><meta http-equiv="Refresh" content="5;url=next.wml"/></head><card id="a"><p>x</p></card></wml>',
    "refresh5semi": '<wml><head><meta http-equiv="refresh" content="5;"/></head><card id="a"><p>x</p></card></wml>',
    # Beyond 32 bits of milliseconds, negative and not a number: no timer at all.
    "refreshhuge": '<wml><head><meta http-equiv="refresh" content="4294968;url=x.wml"/></head><card id="a"><p>x</p></card></wml>',
    "refreshneg": '<wml><head><meta http-equiv="refresh" content="-5;url=x.wml"/></head><card id="a"><p>x</p></card></wml>',
    "refreshnan": '<wml><head><meta http-equiv="refresh" content="soon;url=x.wml"/></head><card id="a"><p>x</p></card></wml>',
    "timer": '<wml><card id="t" ontimer="#u"><timer name="t" value="30"/><p>x</p></card><card id="u"><p>u</p></card></wml>',
    "timerhuge": '<wml><card id="t"><timer value="21474837"/><p>x</p></card></wml>',
    "spawn": '<wml><card id="s" title="Spawn"><p><spawn href="child.wml" receive="a;b;c">'
             '<catch name="boom" onthrow="#named"/><catch onthrow="#unnamed"/></spawn>x</p></card>'
             '<card id="named"><p>n</p></card><card id="unnamed"><p>u</p></card></wml>',
    "chain10": chain(10),
    "chain11": chain(11),
}

def compile_decks(root):
    for name, body in DECKS.items():
        src = os.path.join(root, name + ".wml")
        with open(src, "w") as f:
            f.write(HEAD + body + "\n")
        subprocess.run(["xml2wbxml", "-o", os.path.join(root, name + ".wmlc"), src], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(root, "bad.wmlc"), "wb") as f:
        f.write(b"\x03\x04\x6a\x7f junk that is no deck")


class Handler(page_peer.Handler):
    extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".wml": "text/vnd.wap.wml", "": "text/plain"}

    def do_GET(self):
        if self.path == "/status306":
            self.send_response(306)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path == "/noauth401":
            self.send_response(401)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()


def browse(url, steps=(), sets=(), extra=()):
    script = None
    args = [BROWSE, "deck", url] + list(extra)
    if steps:
        script = tempfile.NamedTemporaryFile("w", delete=False)
        script.write("\n".join(steps) + "\n")
        script.close()
        args += ["--keys", script.name]
    for s in sets:
        args += ["--set", s]
    p = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if script:
        os.unlink(script.name)
    return p.returncode, p.stdout.splitlines()


def lines_of(out, word):
    return [l for l in out if l.split(" ")[0] == word]


def main(root):
    compile_decks(root)
    server = page_peer.Server(root, handler=Handler)
    base = server.base + "/"
    roads = [("wmlc", base, ".wmlc"), ("markup", base, ".wml"), ("file", f"file://{root}/", ".wmlc")]

    for road, prefix, ext in roads:
        u = prefix + "cards" + ext
        # The fragment chooses the card; an unknown one the first card, with its mark.
        rc, out = browse(u + "#c2")
        check(f"{road} c2", rc == 0 and "card c2" in out and "title Second" in out, out)
        check(f"{road} c2 is not marked", not any(l.startswith("fragment") for l in out), out)
        rc, out = browse(u + "#nope")
        check(f"{road} unknown", "card c1" in out and "fragment nope names no card" in out, out)
        rc, out = browse(u)
        check(f"{road} first", "card c1" in out and f"history 0 {u}" in out, out)
        # Refresh: "0" the same URL after 1 ms; 5 with a URL 5000 ms; "5;" none; the mended cases.
        rc, out = browse(prefix + "refresh0" + ext)
        check(f"{road} refresh 0", f"refresh {prefix}refresh0{ext} 1" in out, out)
        rc, out = browse(prefix + "refresh5" + ext)
        check(f"{road} refresh 5", "refresh next.wml 5000" in out, out)
        for deck in ("refresh5semi", "refreshhuge", "refreshneg", "refreshnan"):
            rc, out = browse(prefix + deck + ext)
            check(f"{road} {deck} has no timer",
                  rc == 0 and not lines_of(out, "refresh") and not lines_of(out, "timer"), out)
        # The card timer: the variable's value, else the attribute (which sets the variable).
        t = prefix + "timer" + ext
        rc, out = browse(t)
        check(f"{road} timer unset", "timer 3000" in out and "var t 30" in out, out)
        rc, out = browse(t, ["var t 5", f"go {t}#t"])
        check(f"{road} timer set", "timer 500" in out and "var t 5" in out, out)
        rc, out = browse(t, ["var t", f"go {t}#t"])
        check(f"{road} timer empty", "timer 3000" in out and "var t 30" in out, out)
        rc, out = browse(prefix + "timerhuge" + ext)
        check(f"{road} timer beyond 32 bits", not lines_of(out, "timer"), out)
        # The same request again replaces the history entry; another card adds one.
        rc, out = browse(u, [f"go {u}", f"go {u}#c2"])
        check(f"{road} history", lines_of(out, "history") == [f"history 0 {u}", f"history 1 {u}#c2"], out)
        # An exit with three receiving names and two values; a throw, named and unnamed catch.
        s = prefix + "spawn" + ext
        rc, out = browse(s, ["exit one two"])
        check(f"{road} exit", lines_of(out, "var") == ["var a one", "var b two", "var c "], out)
        rc, out = browse(s, ["throw boom x"])
        check(f"{road} named catch", "card named" in out, out)
        rc, out = browse(s, ["throw other x"])
        check(f"{road} unnamed catch", "card unnamed" in out, out)
        # Ten chained intrinsic events are fine; eleven end on the loop page.
        rc, out = browse(prefix + "chain10" + ext)
        check(f"{road} ten events", "card c10" in out, out)
        rc, out = browse(prefix + "chain11" + ext)
        check(f"{road} eleven events", "card loop" in out and "history 12 internal:loop" in out, out)

    # Dialogs of failed navigations: 306 (not in the table), a 401 without a challenge, two in
    # a row, code 4 (the home-page editor, no dialog). The retry dialogs are raised by the
    # tool's direct road (the engine's road shows its error page for the code).
    u = base + "cards.wmlc"
    direct = ["--direct-road"]
    rc, out = browse(u, ["go " + base + "status306"], extra=direct)
    check("306", "dialog 10015 Network error" in out, out)
    rc, out = browse(u, ["go " + base + "noauth401"], extra=direct)
    check("401 without a challenge", "dialog 30012 HTTP Error: 401 Unauthorized" in out, out)
    # The second supersedes the first (its opener hears 0 and the action is cancelled); "no"
    # to the second cancels it too; "yes" retries and asks again.
    rc, out = browse(u, ["go " + base + "status306", "go " + base + "noauth401", "answer 0", "answer 0"],
                     extra=direct)
    check("two dialogs", lines_of(out, "dialog") == ["dialog 10015 Network error", "dialog 30012 HTTP Error: 401 Unauthorized"]
          and "no dialog" in out, out)
    rc, out = browse(u, ["go " + base + "noauth401", "answer 1"], extra=direct)
    check("retry", lines_of(out, "dialog") == ["dialog 30012 HTTP Error: 401 Unauthorized"] * 2, out)
    # On the engine's road the failed go shows the error page with the code's text.
    rc, out = browse(u, ["go " + base + "status306"])
    check("306 error page", "T error 306" in out and "T deck internal:error-noresp" in out and
          "var e Error 306" in out and "history 0 " + u in out, out)
    rc, out = browse(u, ["fail " + u + " 4"])
    check("code 4", "task 31 internal:home-edit" in out and not lines_of(out, "dialog"), out)
    # The provisioning boot request, trusted and not.
    rc, out = browse(u, ["boot"], ["browser:primprov.trusted=1"])
    check("boot trusted", "request vdlink:///prov cache 5 control 64" in out, out)
    rc, out = browse(u, ["boot"], ["browser:primprov.trusted=1", "browser:boot.url=http://b.test/p"])
    check("boot url", "request http://b.test/p cache 5 control 64" in out, out)
    rc, out = browse(u, ["boot"])
    check("boot not trusted", not lines_of(out, "request"), out)
    # A page that is no deck gives a clear error.
    rc, out = browse(base + "bad.wmlc")
    check("bad deck", rc == 3 and any(l.startswith("error") and "not a deck" in l for l in out), out)
    tls_case(root, base)
    server.stop()

    nginx_case(root)


def tls_case(root, base):
    """From an https page (openssl s_server -HTTP) to an http one and back: the prompt."""
    key, cert = os.path.join(root, "key.pem"), os.path.join(root, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    proc = subprocess.Popen(["openssl", "s_server", "-HTTP", "-accept", "127.0.0.1:8443", "-cert", cert,
                             "-key", key, "-quiet"], cwd=root, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_port(8443)
        # -HTTP sends each file as the whole response: its head names the deck's type.
        with open(os.path.join(root, "cards.wmlc"), "rb") as f:
            deck = f.read()
        with open(os.path.join(root, "secure.wmlc"), "wb") as f:
            f.write(b"HTTP/1.0 200 OK\r\nContent-Type: application/vnd.wap.wmlc\r\n"
                    b"Content-Length: " + str(len(deck)).encode() + b"\r\n\r\n" + deck)
        secure = "https://127.0.0.1:8443/secure.wmlc"
        plain = base + "cards.wmlc#c2"
        leaving = "dialog 20051 You are leaving a secure page"
        # The server's certificate is checked: without its root the page does not load (the
        # engine's error page for the failed handshake), and the direct road stops with an error.
        rc, out = browse(secure)
        check("tls untrusted", "T error 37" in out and "T deck internal:error-noresp" in out
              and "card c1" not in out, out)
        rc, out = browse(secure, extra=["--direct-road"])
        check("tls untrusted direct", rc == 3 and any(l.startswith("error " + secure) for l in out)
              and "card c1" not in out, out)
        trust = ["--tls-root", cert]
        rc, out = browse(secure, ["go " + plain], extra=trust)
        check("tls leaving asks", leaving in out and "card c1" in out and len(lines_of(out, "history")) == 1, out)
        rc, out = browse(secure, ["go " + plain, "answer 1"], extra=trust)
        check("tls accepted", leaving in out and "card c2" in out and f"history 1 {plain}" in out, out)
        rc, out = browse(secure, ["go " + plain, "answer 0"], extra=trust)
        check("tls refused", "card c1" in out and len(lines_of(out, "history")) == 1, out)
        rc, out = browse(secure, ["go " + plain], ["browser:ui.SecurityPrompt=OFF"], trust)
        check("tls prompts off", not lines_of(out, "dialog") and "card c2" in out, out)
        rc, out = browse(base + "cards.wmlc", ["go " + secure + "#c2"], extra=trust)
        check("tls entering asks", "dialog 20051 You are entering a secure page" in out, out)
        rc, out = browse(secure, ["go " + secure + "#c2"], extra=trust)
        check("tls secure to secure", not lines_of(out, "dialog") and "card c2" in out, out)
    finally:
        proc.terminate()
        proc.wait()


def wait_port(port):
    import socket
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)


def nginx_case(root):
    nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
    if not nginx:
        failures.append("nginx is not installed")
        return
    site = os.path.join(root, "site")
    os.makedirs(os.path.join(site, "private"))
    shutil.copy(os.path.join(root, "cards.wmlc"), os.path.join(site, "private", "deck.wmlc"))
    hashed = subprocess.run(["openssl", "passwd", "-apr1", "s3cret"], capture_output=True, text=True,
                            check=True).stdout.strip()
    with open(os.path.join(root, "htpasswd"), "w") as f:
        f.write(f"alice:{hashed}\n")
    conf = os.path.join(root, "nginx.conf")
    with open(conf, "w") as f:
        # One process as the namespace's root: no worker changes user, no temporary folder
        # is handed to another owner.
        f.write(f"""daemon off; master_process off; user root root; pid {root}/nginx.pid;
error_log {root}/error.log;
events {{ worker_connections 16; }}
http {{ access_log off; types {{ application/vnd.wap.wmlc wmlc; }}
  client_body_temp_path {root}/tmp; proxy_temp_path {root}/tmp; fastcgi_temp_path {root}/tmp;
  uwsgi_temp_path {root}/tmp; scgi_temp_path {root}/tmp;
  server {{ listen 127.0.0.1:8098; root {site};
    location /private/ {{ auth_basic "Deck Room"; auth_basic_user_file {root}/htpasswd; }} }} }}
""")
    proc = subprocess.Popen([nginx, "-e", os.path.join(root, "error.log"), "-c", conf, "-p", root], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_port(8098)
        url = "http://127.0.0.1:8098/private/deck.wmlc"
        # On the engine's road the request layer asks (its dialog detour): the answer sends the
        # request again with the credentials and the page loads; a wrong one asks again; a
        # cancel ends the go without a page. The tool's direct road asks the same.
        asked = "dialog 40010 Enter user name and password for Deck Room"
        rc, out = browse(url)
        check("nginx engine road asks", asked in out and "T error 401" not in out and
              "card c1" not in out, out)
        rc, out = browse(url, steps=["answer 1 alice s3cret"])
        check("nginx engine road answered", "T reply 200 application/vnd.wap.wmlc " + url in out
              and "card c1" in out and not any("s3cret" in l for l in out), out)
        rc, out = browse(url, steps=["answer 1 alice wrong"])
        check("nginx engine road wrong password asks again",
              "dialog 40010 Wrong user name or password for Deck Room" in out and "card c1" not in out, out)
        rc, out = browse(url, steps=["answer 0"])
        check("nginx engine road cancelled", "card c1" not in out and "T wait stop" in out and
              "T error 401" not in out, out)
        direct = ["--direct-road"]
        rc, out = browse(url, extra=direct)
        check("nginx dialog", "load " + url + " status 401" in out and
              "dialog 40010 Enter user name and password for Deck Room" in out, out)
        rc, out = browse(url, extra=direct, steps=["answer 1 alice s3cret"])
        check("nginx answered", out.count(f"load {url} status 200") == 1 and "card c1" in out, out)
        check("nginx no password shown", not any("s3cret" in l for l in out), out)
        # The answer is stored for that host and realm: the next load asks no more.
        rc, out = browse(url, extra=direct, steps=["answer 1 alice s3cret", f"go {url}#c2"])
        check("nginx stored", lines_of(out, "dialog") == ["dialog 40010 Enter user name and password for Deck Room"]
              and "card c2" in out, out)
        rc, out = browse(url, extra=direct, steps=["answer 1 alice wrong"])
        check("nginx wrong password asks again", "dialog 40010 Wrong user name or password for Deck Room" in out, out)
        rc, out = browse(url, extra=direct, steps=["answer 0"])
        check("nginx cancelled", "card c1" not in out, out)
    finally:
        proc.terminate()
        proc.wait()


if __name__ == "__main__":
    sys.exit(run(main, ()))
